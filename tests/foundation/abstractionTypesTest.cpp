#include "abstractionTypes.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The tables carry any number; only 100 and up are composite, and only 101
// to 112 have a renderer.
struct Row
{
    int number;
    bool composite;
    bool rendered;
};

void PrintTo(const Row &row, std::ostream *os)
{
    *os << "abstType " << row.number;
}

class AbstractionKinds : public testing::TestWithParam<Row>
{
};

TEST_P(AbstractionKinds, compositeAndRendererFollowTheNumber)
{
    const Row row = GetParam();
    const abstractionType type = abstractionType(row.number);
    EXPECT_EQ(isComposite(type), row.composite);
    EXPECT_EQ(hasRenderer(type), row.rendered);
}

INSTANTIATE_TEST_SUITE_P(Numbers, AbstractionKinds,
    testing::Values(Row{-1, false, false}, Row{0, false, false}, Row{1, false, false},
        Row{3, false, false}, Row{99, false, false}, Row{100, true, false}, Row{101, true, true},
        Row{103, true, true}, Row{112, true, true}, Row{113, true, false},
        Row{100000, true, false}));

} // namespace
