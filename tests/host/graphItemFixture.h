#pragma once

// A view item table of graph rows and an Abstractor whose parameter memory
// is a stand-in: registration, reads and changes through its entry points.

#include "Abstractor.h"
#include "abstractorTableFixture.h"

#include <gtest/gtest.h>

inline QString row(const QString &name, const QString &cptName, int elm, int xNum, int yNum,
    int prmNo, int prmType, int abstType, const QString &rest)
{
    return QStringLiteral(R"(ItemName="%1" CptName="%2" ElmNo="%3" xNum="%4" yNum="%5" )"
                          R"(PrmNo="%6" PrmIdx="0" PrmType="%7" AbstType="%8" %9)")
        .arg(name, cptName)
        .arg(elm)
        .arg(xNum)
        .arg(yNum)
        .arg(prmNo)
        .arg(prmType)
        .arg(abstType)
        .arg(rest);
}

inline QString related(const QString &functions)
{
    return QStringLiteral(R"(RelateFunction="%1")").arg(functions);
}

inline const QString viewOnly = QStringLiteral(R"(ViewOnly="viewOnly")");

// A parameter as the memory answers a graph read.
inline QVariantMap graphInput(const QVariant &val, int exbit = 0, int min = 0, int max = 0)
{
    return {{"val", val}, {"exbit", exbit}, {"min", min}, {"max", max}, {"type", 4}, {"flags", 0u},
        {"step", 1}, {"str", val.toString()}, {"unit", ""}};
}

// The speaker processor's way inputs where the updates look for them:
// "Delay" element 1 (switch, time), "Band" element 2 (frequencies, types,
// shapes, polarity), gain on element 6. Way w of several crosses at
// 1000 Hz << w; types 1, shapes 0, gain 0, delays off.
inline void seedWays(memoryStandIn &memory, int cpt, int ways)
{
    memory.elements.shape(cpt, 1, ways, 1);
    memory.elements.shape(cpt, 2, ways, 1);
    for (int w = 0; w < ways; ++w) {
        memory.addPrm(cpt, 1, w, 0, graphInput(0));
        memory.addPrm(cpt, 1, w, 1, graphInput(0));
        memory.addPrm(cpt, 2, w, 2, graphInput(1000 << w));
        memory.addPrm(cpt, 2, w, 3, graphInput(w == 0 ? 20 : 1000 << (w - 1)));
        for (int prmNo : {4, 5})
            memory.addPrm(cpt, 2, w, prmNo, graphInput(1));
        for (int prmNo : {6, 7, 8})
            memory.addPrm(cpt, 2, w, prmNo, graphInput(0));
        memory.addPrm(cpt, 6, w, 0, graphInput(0));
    }
}

// A dynamics element's channel: threshold, ratio (limits 10 .. 400 unless
// given), knee and gain.
struct dynInputs
{
    double threshold = -20;
    int ratio = 40;
    int knee = 2;
    int gain = 0;
    int ratioMin = 10;
    int ratioMax = 400;
    int exbit = 0;
};

inline void seedDyn(memoryStandIn &memory, int cpt, int elm, int x, const dynInputs &in)
{
    memory.addPrm(cpt, elm, x, 0, graphInput(in.threshold, in.exbit, -80, 18));
    memory.addPrm(cpt, elm, x, 1, graphInput(in.ratio, in.exbit, in.ratioMin, in.ratioMax));
    memory.addPrm(cpt, elm, x, 2, graphInput(in.knee, in.exbit, 0, 10));
    memory.addPrm(cpt, elm, x, 5, graphInput(in.gain, in.exbit, -1800, 1800));
}

class graphItemsFixture : public testing::Test
{
protected:
    memoryStandIn memory;
    QTemporaryDir folder;
    Abstractor abstractor;

    void SetUp() override
    {
        QObject::connect(&abstractor, &Abstractor::signalGetMemApiPrmData,
            [this](QVariantMap &map) { memory.answerPrm(map); });
        answerListsFrom(abstractor, memory);
        ASSERT_TRUE(folder.isValid());
    }

    bool regist(int cpt)
    {
        return abstractor.registComponent({{"mem", "1"}, {"cpt", QString::number(cpt)}});
    }
    bool unregist(int cpt)
    {
        return abstractor.unregistComponent({{"mem", "1"}, {"cpt", QString::number(cpt)}});
    }
    static QString idOf(int cpt, const QString &item)
    {
        return QStringLiteral("1/%1/%2").arg(cpt).arg(item);
    }
    // The reply items of a read as "itemName" -> their keys.
    bool read(QList<QPair<QString, QVariantMap>> &out, int cpt, const QString &item)
    {
        QStringList ids;
        QList<attributeMap> values;
        if (!abstractor.getPrm(ids, values, idOf(cpt, item)))
            return false;
        out = replyItems(ids, values);
        return true;
    }
    static QList<QPair<QString, QVariantMap>> replyItems(
        const QStringList &ids, const QList<attributeMap> &values)
    {
        QList<QPair<QString, QVariantMap>> out;
        for (int i = 0; i < ids.size() && i < values.size(); ++i) {
            QVariantMap keys;
            for (auto it = values.at(i).cbegin(); it != values.at(i).cend(); ++it)
                keys.insert(it.key(), it.value());
            out.append({ids.at(i).section('/', 2), keys});
        }
        return out;
    }
    static QStringList namesOf(const QList<QPair<QString, QVariantMap>> &items)
    {
        QStringList names;
        for (const auto &item : items)
            names << item.first;
        return names;
    }
    // A change of the parameter as the memory holds it, with `val` on top.
    bool change(QList<QPair<QString, QVariantMap>> &out, int cpt, int elm, int x, int y, int prmNo,
        const QVariant &val, bool registeredOnly = true)
    {
        QVariantMap prm{{"mem", 1}, {"cpt", cpt}, {"elm", elm}, {"xPos", x}, {"yPos", y},
            {"prmNo", prmNo}, {"index", 0}};
        memory.answerPrm(prm);
        prm.insert("val", val);
        QStringList ids;
        QList<attributeMap> values;
        const bool ok = abstractor.prmChanged(ids, values, prm, true, registeredOnly);
        out = replyItems(ids, values);
        return ok;
    }
};
