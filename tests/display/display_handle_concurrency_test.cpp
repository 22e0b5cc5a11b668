// Display handles read their type record without a lock while the catalogue
// reloads and while other threads replace the shared record of slot 0: every
// read must give one whole record.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ZuSdk.h"
#include "display/catalogue_test_fixture.h"
#include "support/thread_attach.h"

namespace {

// A record whose name and numbers all derive from (generation, index), so a
// reader can tell whether what it got was written as one record.
DisplayType Stamped(unsigned int generation, unsigned int index)
{
    char name[32];
    std::snprintf(name, sizeof name, "G%u-T%02u", generation, index);
    DisplayType type = MakeType(name, generation * 100 + index);
    std::snprintf(type.shortText, sizeof type.shortText, "g%u t%u", generation, index);
    type.refreshRate = generation;
    type.resolutionX = generation * 1000 + index;
    type.defaultDistance = generation * 10000 + index;
    type.elementPitch = float(generation) + float(index) / 64.0f;
    type.hintScaleA = 1.0f;
    return type;
}

// True when info (and the hint taken from the same handle) belong to one
// stamped record.
bool Whole(const DisplayInfo &info)
{
    unsigned int generation = 0, index = 0;
    if (std::sscanf(info.name, "G%u-T%u", &generation, &index) != 2)
        return false;
    char text[32];
    std::snprintf(text, sizeof text, "g%u t%u", generation, index);
    return std::string(info.shortText) == text && info.refreshRate == generation &&
           info.resolutionX == generation * 1000 + index &&
           info.defaultDistance == generation * 10000 + index;
}

using ConcurrentHandles = CatalogueTest;

TEST_F(ConcurrentHandles, ReadersNeverSeeATornRecordWhileTheCatalogueReloads)
{
    // Two generations of eight types in two folders; each reload switches
    // the catalogue to the other folder, replacing every installed record.
    for (unsigned int generation : {1u, 2u}) {
        for (unsigned int index = 1; index <= 8; ++index) {
            std::string file = "g" + std::to_string(generation) + "t" +
                               std::to_string(index) + ".zudis";
            Save(file, Stamped(generation, index));
        }
    }
    const std::string patterns[] = {Path("g1t*.zudis"), Path("g2t*.zudis")};
    ASSERT_EQ(ZuCfgSet("ZuSdk\\DisplayDes", patterns[0].c_str()), 1);
    ASSERT_EQ(ZuDisInstalled(nullptr), 8u);

    std::atomic<bool> stop(false);
    std::atomic<int> torn(0), failed(0), reads(0);
    std::vector<std::thread> readers;
    for (int t = 0; t < 16; ++t) {
        readers.emplace_back([&, t] {
            ScopedThreadAttach attach;
            int selector = 1 + t % 8;
            while (!stop.load()) {
                ZuHandle *handle = ZuDisNew(selector);
                if (handle == nullptr) {
                    ++failed;
                    continue;
                }
                for (int i = 0; i < 200; ++i) {
                    DisplayInfo info;
                    float zone = 0;
                    if (ZuDisInfo(handle, &info) != selector ||
                        ZuDisViewHint(handle, nullptr, nullptr, &zone, nullptr, 0) != 1)
                        ++failed;
                    else if (!Whole(info))
                        ++torn;
                    ++reads;
                }
                ZuHandleDel(handle);
            }
        });
    }
    for (int reload = 0; reload < 400; ++reload) {
        ASSERT_EQ(ZuCfgSet("ZuSdk\\DisplayDes", patterns[(reload + 1) % 2].c_str()), 1);
        ASSERT_EQ(ZuDis2Conf(0, nullptr, nullptr), 1);
    }
    stop = true;
    for (std::thread &reader : readers)
        reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_GT(reads.load(), 0);
}

TEST(ConcurrentCallerRecords, TypeZeroReadersSeeOneWholeRecordWhileNewTReplacesIt)
{
    std::atomic<int> torn(0), reads(0);
    const DisplayUsage usage = {0, 0, 700, 0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            ScopedThreadAttach attach;
            DisplayType mine = Stamped(3 + t, 1 + t);
            ZuHandle *handle = ZuDis2NewT(&mine, &usage);
            for (int i = 0; i < 2000; ++i) {
                // Replace the shared record, then read it through the handle.
                ZuHandle *other = ZuDis2NewT(&mine, &usage);
                DisplayInfo info;
                ZuDisInfo(handle, &info);
                if (!Whole(info))
                    ++torn;
                ++reads;
                ZuHandleDel(other);
            }
            ZuHandleDel(handle);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(reads.load(), 8 * 2000);
}

}  // namespace
