// The check numbers of the ZuDis module, as hosts read them in trace text
// ("check N failed"). They are fixed numbers, not source lines: a host may
// match on them, so they never change when code moves.
#pragma once

#include <cstdint>

namespace zu {

constexpr uint32_t kDisCatalogueFull = 146;        // more type files than slots
constexpr uint32_t kDisInstalledLoad = 226;        // ZuDisInstalled: catalogue
constexpr uint32_t kDisNewMemory = 249;            // ZuDisNew: handle
constexpr uint32_t kDisNewLoad = 252;              // ZuDisNew: catalogue
constexpr uint32_t kDisNewTypeNumber = 256;        // ZuDisNew: type number
constexpr uint32_t kDisNewEntryIndex = 268;        // ZuDisNew: entry index
constexpr uint32_t kDisInfoHandle = 294;           // ZuDisInfo
constexpr uint32_t kDisViewHintHandle = 332;       // ZuDisViewHint
constexpr uint32_t kDisViewHintSlant = 353;
constexpr uint32_t kDisMaskGetHandle = 435;        // ZuDisMaskGet
constexpr uint32_t kDisMaskGetLists = 467;
constexpr uint32_t kDisMaskGetNullList = 474;
constexpr uint32_t kDisMaskGetTooMany = 489;
constexpr uint32_t kDisMaskGetGeometry = 520;
constexpr uint32_t kDisMaskGetCallbacks = 575;
constexpr uint32_t kDisMaskGetLock = 577;
constexpr uint32_t kDisMaskGetFormat = 580;
constexpr uint32_t kDisMaskGetUnlock = 650;
constexpr uint32_t kDisMaskGetCorners = 664;
constexpr uint32_t kDisMaskUseArguments = 714;     // ZuDisMaskUse
constexpr uint32_t kDisSaveArguments = 769;        // ZuDis2Save
constexpr uint32_t kDisSaveWrite = 774;
constexpr uint32_t kDisLoadArguments = 793;        // ZuDis2Load
constexpr uint32_t kDisLoadMagic = 798;
constexpr uint32_t kDisNewTypeInvalid = 821;       // ZuDis2NewT
constexpr uint32_t kDisNewTypeMemory = 822;
constexpr uint32_t kDisUsedHandle = 846;           // ZuDis2Used
constexpr uint32_t kDisUsetArguments = 860;        // ZuDis2Uset
constexpr uint32_t kDisTypeArguments = 870;        // ZuDis2Type
constexpr uint32_t kDisConfNotReady = 901;         // ZuDis2Conf
constexpr uint32_t kDisConfFormat = 913;
constexpr uint32_t kDisConfStore = 924;
constexpr uint32_t kDisConfReload = 925;

}  // namespace zu
