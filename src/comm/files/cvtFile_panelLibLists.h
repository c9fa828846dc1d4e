#pragma once

#include <QByteArray>
#include <QList>
#include <QVariantMap>

// Readers of the device's panel-library lists: every "pnlLib" (wall panels) or
// "scpLib" (smartphone panels) element below the root, at any depth, is one
// library described by its attributes. An unreadable list holds no libraries;
// reading never fails and appends to what the list already holds.

class cvtFile_pnlLibList
{
public:
    bool parse(const QByteArray &listDocument, QList<QVariantMap> &libraries);
};

class cvtFile_scpLibList
{
public:
    bool parse(const QByteArray &listDocument, QList<QVariantMap> &libraries);
};
