#pragma once

// The text a compressor graph draws for its four inputs, its ratio limited
// to 1:1 .. 40:1 in tenths (the maximum drawn as infinite).

#include "CompressorGraph.h"

#include <QString>

inline QString compressorText(int threshold, int ratio, int knee, int gain)
{
    CompressorGraph graph;
    bool changed = false;
    graph.setThreshold(changed, threshold, 0);
    graph.setRatio(changed, ratio, 400, 10, 0);
    graph.setKnee(changed, knee, 0);
    graph.setGain(changed, gain, 0);
    QString text;
    int enable = 0;
    int visible = 0;
    int lock = 0;
    graph.calculate();
    graph.getGraphText(text, enable, visible, lock);
    return text;
}
