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
    peqControlPoints = 102,
    peqBandwidth = 103,
    spkProcPeqControlPoints = 109,
    subDelayTime = 112,
};

// Read from several parameters instead of from one.
constexpr bool isComposite(abstractionType type)
{
    return type >= abstractionType::composite;
}

// The composite items that have a renderer; reading any other always fails.
constexpr bool hasRenderer(abstractionType type)
{
    return type > abstractionType::composite && type <= abstractionType::subDelayTime;
}
