#include "abstractionTypes.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// The tables carry any number; only 100 and up are composite, and of those
// the curves (101, 104 to 108, 110, 111) are lines no write may address.
struct Row
{
    int number;
    bool composite;
    bool line;
};

void PrintTo(const Row &row, std::ostream *os)
{
    *os << "abstType " << row.number;
}

class AbstractionKinds : public testing::TestWithParam<Row>
{
};

TEST_P(AbstractionKinds, compositeAndLineFollowTheNumber)
{
    const Row row = GetParam();
    const abstractionType type = abstractionType(row.number);
    EXPECT_EQ(isComposite(type), row.composite);
    EXPECT_EQ(isGraphLine(type), row.line);
}

INSTANTIATE_TEST_SUITE_P(Numbers, AbstractionKinds,
    testing::Values(Row{-1, false, false}, Row{0, false, false}, Row{1, false, false},
        Row{3, false, false}, Row{99, false, false}, Row{100, true, false}, Row{101, true, true},
        Row{102, true, false}, Row{103, true, false}, Row{104, true, true}, Row{107, true, true},
        Row{108, true, true}, Row{109, true, false}, Row{110, true, true}, Row{111, true, true},
        Row{112, true, false}, Row{113, true, false}, Row{100000, true, false}));

} // namespace
