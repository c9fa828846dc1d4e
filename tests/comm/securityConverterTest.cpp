/*
 * Checks the security-file converter in three ways: settings with a password and an enabled flag
 * become a scrambled XML document and read back unchanged, a venue configuration's root attributes
 * convert to the same kind of file, and reading accepts only scrambled documents with a Security
 * root. Every test calls the converter's static functions directly.
 */
#include "files/cvtFile_security.h"
#include "messageLog.h"
#include "scramble.h"

#include <gtest/gtest.h>

namespace {

// Holds <, &, > and a double quote as well as a non-ASCII letter, so a round trip checks both
// escaping and encoding. Its first four characters are what the tests search for in the file and
// in the log.
const QString password = QStringLiteral("s3cr\u00e9t<&>\"");
const QString passwordKey = QStringLiteral("password");
const QString enabledKey = QStringLiteral("enabled");

TEST(securityConverterTest, ReadsBackWhatItWrote)
{
    // The loop at the end requires that no line this log holds contains the password's start.
    messageLog log;
    QByteArray file;
    ASSERT_TRUE(cvtFile_security::toDevice(
        {{passwordKey, password}, {enabledKey, QStringLiteral("true")}}, file));
    EXPECT_FALSE(file.contains("s3cr"));

    QVariantMap settings;
    ASSERT_TRUE(cvtFile_security::fromDevice(file, settings));
    EXPECT_EQ(settings.value(passwordKey).toString(), password);
    EXPECT_EQ(settings.value(enabledKey).toString(), "true");
    EXPECT_EQ(settings.size(), 2);

    for (const QString &line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("s3cr"))) << line.toStdString();
}

// toDevice appends to what file already holds. That is why "head" must stay in front and decoding
// starts at offset 4.
TEST(securityConverterTest, WritesTheDocumentScrambledAfterWhatIsGiven)
{
    QByteArray file = "head";
    ASSERT_TRUE(cvtFile_security::toDevice(
        {{passwordKey, QStringLiteral("pw")}, {enabledKey, QStringLiteral("false")}}, file));
    ASSERT_TRUE(file.startsWith("head"));
    QByteArray plain;
    ASSERT_TRUE(CScramble::decode(file.mid(4), plain, -1));
    EXPECT_EQ(plain, QByteArray(R"(<Security>
 <PasswordInfo enablePass="false" password="pw"/>
</Security>
)"));
}

// Missing either key, or both, makes toDevice fail without writing a byte.
TEST(securityConverterTest, NeedsBothSettings)
{
    const QList<QVariantMap> cases = {
        {{passwordKey, password}},
        {{enabledKey, QStringLiteral("true")}},
        {},
    };
    for (const QVariantMap &settings : cases) {
        SCOPED_TRACE(settings.keys().join(',').toStdString());
        QByteArray file;
        EXPECT_FALSE(cvtFile_security::toDevice(settings, file));
        EXPECT_TRUE(file.isEmpty());
    }
}

TEST(securityConverterTest, FromConfigurationTakesTheRootAttributes)
{
    // A root without the two attributes still converts, and its empty values join as "/".
    const QList<std::pair<QByteArray, QString>> cases = {
        {R"(<Configuration password="pw" enablePass="1"><device/></Configuration>)", "pw/1"},
        {R"(<Configuration/>)", "/"},
    };
    for (const auto &[configuration, expected] : cases) {
        SCOPED_TRACE(configuration.toStdString());
        QByteArray file;
        ASSERT_TRUE(cvtFile_security::fromConfiguration(configuration, file));
        QVariantMap settings;
        ASSERT_TRUE(cvtFile_security::fromDevice(file, settings));
        EXPECT_EQ(settings.value(passwordKey).toString() + "/"
                + settings.value(enabledKey).toString(),
            expected);
    }
    // Empty input and a root other than Configuration are refused and leave file empty.
    for (const QByteArray &refused : {QByteArray(), QByteArray("<Security/>")}) {
        QByteArray file;
        EXPECT_FALSE(cvtFile_security::fromConfiguration(refused, file));
        EXPECT_TRUE(file.isEmpty());
    }
}

TEST(securityConverterTest, ReadsOnlyScrambledSecurityDocuments)
{
    const QByteArray plainDocument = R"(<Security><PasswordInfo password="pw" enablePass="1"/></Security>)";
    // Unscrambled XML is refused even when it is a valid Security document. Once scrambled, only
    // non-XML and a Configuration root fail. A Security root without PasswordInfo is accepted with
    // no settings, so the map stays empty in every case.
    const QList<std::pair<QByteArray, bool>> cases = {
        {{}, false},
        {plainDocument, false},
        {CScramble::encode(R"(<Configuration password="pw"/>)"), false},
        {CScramble::encode("not xml"), false},
        {CScramble::encode("<Security/>"), true},
        {CScramble::encode(R"(<Security><Other password="pw"/></Security>)"), true},
    };
    for (const auto &[file, accepted] : cases) {
        SCOPED_TRACE(file.toHex().toStdString());
        QVariantMap settings;
        EXPECT_EQ(cvtFile_security::fromDevice(file, settings), accepted);
        EXPECT_TRUE(settings.isEmpty());
    }
}

} // namespace
