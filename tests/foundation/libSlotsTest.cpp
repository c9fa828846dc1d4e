// The library slot identifiers of both panel families and the smartphone
// page templates.

#include "libSlots.h"
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Binds one panel family's slot-to-identifier and identifier-to-slot functions to a digest of its
// whole table.
struct family
{
    const char *name;
    QString (*guid)(int);
    int (*index)(const QString &);
    const char *digest; // of the identifiers in slot order, joined by "\n"
};

const family families[] = {
    {"wall panel", pnlLibGuid, pnlLibIndex, "acb4696d4e58e911ab14fed27b10e363"},
    {"smartphone", scpLibGuid, scpLibIndex, "bfcebb03858679e3b1f84ef67fb862db"},
};

// MD5 of the bytes as lowercase hexadecimal text.
QString md5Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

TEST(LibSlots, identifiersAreTheFixedTablesInSlotOrder)
{
    EXPECT_EQ(libSlotCount(), 32);
    // Identifiers must be braced, with uppercase hexadecimal digits in groups of 8, 4, 4, 4 and
    // 12.
    const QRegularExpression form(
        "^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$");
    QSet<QString> all;
    for (const family &f : families) {
        SCOPED_TRACE(f.name);
        QStringList ids;
        for (int slot = 0; slot < libSlotCount(); ++slot) {
            const QString id = f.guid(slot);
            EXPECT_TRUE(form.match(id).hasMatch()) << id.toStdString();
            EXPECT_EQ(f.index(id), slot);
            ids << id;
            all.insert(id);
        }
        // The digest pins the whole table, so changing, reordering or replacing any identifier
        // makes this fail.
        EXPECT_EQ(md5Hex(ids.join('\n').toLatin1()), QString(f.digest));
    }
    // Two families of 32 slots each give 64 entries in all, so no identifier repeats.
    EXPECT_EQ(all.size(), 64); // distinct within and across the families
    EXPECT_EQ(scpLibGuid(0), "{5ACBB824-EC6C-4453-A2D9-CCA6F5212865}");
    EXPECT_EQ(pnlLibGuid(31), "{52F792AB-90B3-4E24-8C0B-16C3052FF960}");
}

TEST(LibSlots, outsideTheTableNothingIsFound)
{
    for (const family &f : families) {
        SCOPED_TRACE(f.name);
        for (int slot : {32, -1, 33, 1 << 30, -(1 << 30)})
            EXPECT_EQ(f.guid(slot), QString()) << slot;
        // The lookup ignores letter case but needs the braces and no trailing space.
        EXPECT_EQ(f.index(f.guid(5).toLower()), 5);
        EXPECT_EQ(f.index(""), -1);
        QString unbraced = f.guid(5);
        unbraced = unbraced.mid(1, unbraced.size() - 2);
        EXPECT_EQ(f.index(unbraced), -1);
        EXPECT_EQ(f.index(f.guid(5) + " "), -1);
    }
    // An identifier from one family is not found in the other.
    EXPECT_EQ(scpLibIndex(pnlLibGuid(3)), -1);
    EXPECT_EQ(pnlLibIndex(scpLibGuid(3)), -1);
}

TEST(ScpTemplates, byNumberAndByExactName)
{
    const struct
    {
        qint32 number;
        const char *name;
        quint16 switches;
        quint16 levels;
    } rows[] = {{0, "template0", 4, 4}, {1, "template1", 4, 1}, {2, "template2", 4, 0},
        {3, "template3", 8, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QString name;
        // Every output starts at 99, so the checks show each value was actually written.
        quint16 switches = 99, levels = 99, number = 99;
        ASSERT_TRUE(scpTemplateName(row.number, name, switches, levels));
        EXPECT_EQ(name, QString(row.name));
        EXPECT_EQ(switches, row.switches);
        EXPECT_EQ(levels, row.levels);
        switches = levels = 99;
        ASSERT_TRUE(scpTemplateNo(row.name, number, switches, levels));
        EXPECT_EQ(number, row.number);
        EXPECT_EQ(switches, row.switches);
        EXPECT_EQ(levels, row.levels);
    }
    // An unknown number returns false and leaves every output untouched.
    for (qint32 number : {4, -1}) {
        QString name = "kept";
        quint16 switches = 7, levels = 9;
        EXPECT_FALSE(scpTemplateName(number, name, switches, levels)) << number;
        EXPECT_EQ(name, "kept");
        EXPECT_EQ(switches, 7);
        EXPECT_EQ(levels, 9);
    }
    // Name matching is exact and case-sensitive, and an unknown name leaves the outputs as they
    // were.
    for (const char *name : {"Template1", "", "template1 ", "template4"}) {
        quint16 number = 5, switches = 7, levels = 9;
        EXPECT_FALSE(scpTemplateNo(name, number, switches, levels)) << name;
        EXPECT_EQ(number, 5);
        EXPECT_EQ(switches, 7);
        EXPECT_EQ(levels, 9);
    }
}

} // namespace
