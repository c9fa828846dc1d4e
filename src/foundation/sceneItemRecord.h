#pragma once

// The device's scene item record: one per scene number in the device's scene
// table, and the "scnItem" of a scene store or edit that the device reports.
// Integers are little-endian; every name field holds text shorter than its
// field, so at least one zero byte follows it; bytes not listed stay zero.
namespace sceneItemRecord {

constexpr int size = 1384;

constexpr int sceneNo = 0; // u16, also the record's position in the table
constexpr int option = 2; // u16
constexpr int label = 4;
constexpr int labelSize = 40;

// Every file name field, and the MD5 digest that follows it.
constexpr int nameSize = 44;
constexpr int digestSize = 16;

// The internal scene memory's preset.
constexpr int internalName = 44;
constexpr int internalDigest = internalName + nameSize;

// One slot per external scene memory, in table order: a preset file name and
// its digest.
constexpr int externalSlots = 104;
constexpr int slotSize = nameSize + digestSize;
constexpr int slotCount = 19;
constexpr int slotDigest = externalSlots + nameSize; // of slot 0

constexpr int pnlName = externalSlots + slotSize * slotCount;
constexpr int pnlDigest = pnlName + nameSize;
constexpr int scpName = pnlDigest + digestSize;
constexpr int scpDigest = scpName + nameSize;

constexpr int partialMask = scpDigest + digestSize; // u32
constexpr int gpi = partialMask + 4; // one byte per output
constexpr int gpiSize = 8;
constexpr int mp3 = gpi + gpiSize; // u16
constexpr int scheduler = mp3 + 2; // u16, 1: the scheduler may recall the scene
constexpr int reserved = scheduler + 2;
constexpr int reservedSize = 4;

static_assert(internalDigest == 88 && externalSlots == internalDigest + digestSize);
static_assert(pnlName == 1244 && pnlDigest == 1288 && scpName == 1304 && scpDigest == 1348);
static_assert(partialMask == 1364 && gpi == 1368 && mp3 == 1376 && scheduler == 1378);
static_assert(reserved + reservedSize == size);

} // namespace sceneItemRecord

// The partial-recall mask of a scene (in the scene item record and in the
// scene information record): a set bit recalls that item with the scene.
namespace scenePartialMask {

constexpr int mp3Bit = 0;
constexpr int scpFirstBit = 8;
constexpr int scpCount = 8;
constexpr int pnlFirstBit = 16;
constexpr int pnlCount = 16;

static_assert(scpFirstBit + scpCount == pnlFirstBit && pnlFirstBit + pnlCount == 32);

} // namespace scenePartialMask
