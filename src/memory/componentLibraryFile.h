#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

// The settings of one component as a component-library file: a "CPTLibrary"
// document holding one "Component" with a "Parameter" per parameter value,
// written scrambled and read only scrambled.
//
// The path comes from the editor. A write goes only to an absolute path whose
// folder exists, never through a link, folder or FIFO, and replaces the file
// atomically; a read takes only an absolute path naming a regular file within
// maxFileSize, checked before a byte is read.
class componentLibraryFile
{
public:
    // Far above the largest component's file.
    static constexpr qint64 maxFileSize = 8 * 1024 * 1024;

    // A document that read() fills.
    componentLibraryFile() = default;
    // A document for a store of the component named `componentName`
    // ("database/component").
    explicit componentLibraryFile(const QString &componentName);

    // One "Parameter" from an engine record ("elm", "xPos", "yPos", "prmNo",
    // "index", "type", "val"); false, nothing appended, when the type is no
    // number from 1 to 12.
    bool appendParameter(const QVariantMap &record);

    // The document with `mask` as the root's "mask", scrambled, to `path`.
    bool write(const QString &path, const QString &mask);

    // False, the document left empty, for a refused path, a file that does not
    // unscramble or parse, another root or a version other than 1.0.x.
    bool read(const QString &path);

    // The root's "mask" split at "/".
    QStringList mask() const;

    // Hands every usable parameter of each "Component", in document order, to
    // `write` as the twin's "cmd_Prm" request (without "cpt"); a parameter
    // whose address, type or value does not read is skipped. False at the
    // first "Component" that is not named `componentName`.
    bool readParameters(
        const QString &componentName, const std::function<void(QVariantMap &)> &write) const;

private:
    QDomDocument m_document;
    QDomElement m_component;
};
