#pragma once

#include "Abstractor.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

// The attributes of reply items, each item as its "key=value" pairs joined by
// "," in key order: a form to compare at a glance.
inline QStringList itemTexts(const QList<attributeMap> &values)
{
    QStringList texts;
    for (const attributeMap &value : values) {
        QStringList pairs;
        for (auto it = value.cbegin(); it != value.cend(); ++it)
            pairs << it.key() + QLatin1Char('=') + it.value();
        texts << pairs.join(QLatin1Char(','));
    }
    return texts;
}

// The parameter memory's element lists, as "cmd_Elm" gives them: one record
// per element with its "name", number "elm" and its counts of x and y
// positions ("xPos" 8 and "yPos" 1 unless shaped), nothing for a component the
// memory lacks. Every query's keys are kept.
struct elmMemory
{
    QMap<int, QStringList> elements;
    // "cpt/elm" -> {x count, y count}.
    QMap<QString, QPair<int, int>> shapes;
    QList<QVariantMap> queries;

    void shape(int cpt, int elm, int xCount, int yCount)
    {
        shapes.insert(QStringLiteral("%1/%2").arg(cpt).arg(elm), {xCount, yCount});
    }
    void answer(QList<QVariantMap> &list, const QVariantMap &key)
    {
        queries << key;
        const int cpt = key.value("cpt").toInt();
        const QStringList names = elements.value(cpt);
        for (int elm = 0; elm < names.size(); ++elm) {
            const QPair<int, int> counts
                = shapes.value(QStringLiteral("%1/%2").arg(cpt).arg(elm), {8, 1});
            QVariantMap record = key;
            record.insert("name", names.at(elm));
            record.insert("elm", elm);
            record.insert("xPos", counts.first);
            record.insert("yPos", counts.second);
            list << record;
        }
    }
};

// Memory 1 as the parameter memory lists it, with its parameters. Each
// component's list name keeps a suffix after "_" that the tables do not use;
// component 8 is in no list (a unit whose name is not known yet).
struct memoryStandIn
{
    QMap<int, QString> components{{5, "Level_1"}, {6, "PEQ_2"}, {7, "Mixer"}};
    // "cpt/elm/xPos/yPos/prmNo/index" -> what the memory fills in.
    QMap<QString, QVariantMap> prms;
    QList<QVariantMap> requests;
    elmMemory elements;

    static QString address(const QVariantMap &map)
    {
        QStringList parts;
        for (const char *key : {"cpt", "elm", "xPos", "yPos", "prmNo", "index"})
            parts << map.value(key).toString();
        return parts.join('/');
    }
    void addPrm(int cpt, int elm, int x, int prmNo, const QVariantMap &values, int y = 0)
    {
        QVariantMap prm{{"mem", 1}, {"cpt", cpt}, {"elm", elm}, {"xPos", x}, {"yPos", y},
            {"prmNo", prmNo}, {"index", 0}};
        prm.insert(values);
        prms.insert(address(prm), prm);
    }
    // A request comes back with the parameter filled in; an unknown one as it went.
    void answerPrm(QVariantMap &map)
    {
        requests << map;
        if (map.value("mem").toInt() == 1)
            map.insert(prms.value(address(map)));
    }
    QList<QVariantMap> memories() const { return {{{"mem", 1}}}; }
    QList<QVariantMap> componentsOf(const QVariantMap &key) const
    {
        QList<QVariantMap> list;
        if (key.value("mem").toInt() != 1)
            return list;
        for (auto it = components.cbegin(); it != components.cend(); ++it)
            list << QVariantMap{{"cpt", it.key()}, {"name", it.value()}};
        return list;
    }
};

// The memory's lists answer the Abstractor's list reads.
inline void answerListsFrom(Abstractor &abstractor, memoryStandIn &memory)
{
    QObject::connect(&abstractor, &Abstractor::signalGetMemApiElmData,
        [&memory](QList<QVariantMap> &list, const QVariantMap &key) {
            memory.elements.answer(list, key);
        });
    QObject::connect(&abstractor, &Abstractor::signalGetMemApiMemData,
        [&memory](QList<QVariantMap> &list) { list = memory.memories(); });
    QObject::connect(&abstractor, &Abstractor::signalGetMemApiCptData,
        [&memory](
            QList<QVariantMap> &list, const QVariantMap &key) { list = memory.componentsOf(key); });
}

// A linear level (0 to 100 in steps of 1) and a text parameter in component
// 5 and in the unnamed component 8, each at x 0 and 1.
inline void addSampleParameters(memoryStandIn &memory)
{
    for (int cpt : {5, 8}) {
        for (int x : {0, 1}) {
            memory.addPrm(cpt, 0, x, 1,
                {{"type", 5}, {"val", 50 + x}, {"str", QString::number(50 + x)}, {"unit", "dB"},
                    {"min", 0}, {"max", 100}, {"step", 1}, {"flags", 0u}, {"exbit", 0}});
            memory.addPrm(cpt, 1, x, 2,
                {{"type", 11}, {"val", "Mic INFINITY 1"}, {"str", "Mic INFINITY 1"}, {"unit", "ch"},
                    {"min", 0}, {"max", 15}, {"step", 0}, {"flags", 0u}, {"exbit", 0}});
        }
    }
}

// The editor's table files in a temporary folder: a file list naming one view
// item table of the given rows (each the attributes of one "ViewItem").
inline bool writeViewItemTables(const QTemporaryDir &folder, const QStringList &rows)
{
    QFile list(QDir(folder.path()).filePath("AbstractorTableFilelist.xml"));
    QFile items(QDir(folder.path()).filePath("items.xml"));
    if (!list.open(QIODevice::WriteOnly) || !items.open(QIODevice::WriteOnly))
        return false;
    list.write(R"(<List><FileData Enable="1" FileName="items.xml"/></List>)");
    QByteArray bytes("<Items>\n");
    for (const QString &row : rows)
        bytes += "<ViewItem " + row.toUtf8() + "/>\n";
    bytes += "</Items>\n";
    return items.write(bytes) == bytes.size();
}

// The rows behind the sample parameters: "Gain" the level at x 0 and 1 with
// a view-only twin, "Name" the text, whose display text the row's blank
// removal and unit must leave alone. Component "Level".
inline QStringList sampleRows()
{
    return {
        R"(ItemName="Gain" CptName="Level" ElmNo="0" xNum="2" yNum="1" PrmNo="1" PrmIdx="0" PrmType="5" AbstType="0")",
        R"(ItemName="GainView" CptName="Level" ElmNo="0" xNum="1" yNum="1" PrmNo="1" PrmIdx="0" PrmType="5" AbstType="0" ViewOnly="viewOnly")",
        R"(ItemName="Name" CptName="Level" ElmNo="1" xNum="2" yNum="1" PrmNo="2" PrmIdx="0" PrmType="11" SpaceErase="1" AddUnit="1")",
    };
}
