#pragma once

// The view item's abstraction type ("abstType"): how the editor's position
// from 0 to 1 maps onto the parameter. A number not named here is linear in
// the parameter's own step. The tables carry any number, so a value outside
// the names is valid and falls to the linear case.
enum class abstractionType : int {
    level = 1,
    frequency = 2,
    delay = 3,
    composite = 100, // the first composite number, without a renderer
    peqLine = 101,
    peqControlPoints = 102,
    peqBandwidth = 103,
    compressorLine = 104,
    gateLine = 105,
    crossOverLevelLine = 106,
    crossOverPhaseLine = 107,
    delayPhaseLine = 111,
    spkProcPeqLevelLine = 108,
    spkProcPeqControlPoints = 109,
    spkProcPeqPhaseLine = 110,
    subDelayTime = 112,
};

// Read from several parameters instead of from one.
constexpr bool isComposite(abstractionType type)
{
    return type >= abstractionType::composite;
}

// A whole curve, drawn from several parameters: no write can address it.
constexpr bool isGraphLine(abstractionType type)
{
    return type == abstractionType::peqLine
        || (type >= abstractionType::compressorLine && type <= abstractionType::spkProcPeqLevelLine)
        || type == abstractionType::spkProcPeqPhaseLine || type == abstractionType::delayPhaseLine;
}
