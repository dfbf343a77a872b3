// Adapter list and host routes through the recording and disabled backends; nothing here
// changes a route of this machine.
#include "Routes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Adapters, FirstEightWithIpv4InTableOrder)
{
    TFixedAdapterSource source;
    // Stands first in the table but has no address, so it must be passed over without using up a
    // place: entry 0 is eth0 with index 10. Nine adapters with addresses follow, and eth8 falls
    // off the end.
    source.Add("no-address", 1, QString());
    for (int i = 0; i < 9; ++i)
        source.Add(QStringLiteral("eth%1").arg(i), 10 + i, QStringLiteral("127.9.%1.1").arg(i));
    TRecordingRouteBackend backend;
    TRouting routing(backend, source);
    STADAPTERLIST list;
    ASSERT_TRUE(routing.GetAdapters(list));
    ASSERT_EQ(list.Count, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_STREQ(list.Adapter[i].Description, QStringLiteral("eth%1").arg(i).toLatin1().constData());
        EXPECT_STREQ(list.Adapter[i].Address, QStringLiteral("127.9.%1.1").arg(i).toLatin1().constData());
        EXPECT_EQ(list.Adapter[i].InterfaceIndex, 10 + i);
    }
    // Listing adapters must not reach the route backend.
    EXPECT_TRUE(backend.calls.empty());
}

TEST(Adapters, PhysicalAddressTextAndLongNames)
{
    TFixedAdapterSource source;
    // Add returns the stored entry, so the hardware bytes can be filled in afterwards.
    TAdapterInfo &nic = source.Add("nic", 2, "127.9.1.1");
    const uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    std::memcpy(nic.hardware, mac, 6);
    source.Add("lo", 1, "127.0.0.1");   // all-zero hardware address
    source.Add(QString(300, QLatin1Char('n')), 3, "127.9.2.1");
    TDisabledRouteBackend backend;
    TRouting routing(backend, source);
    STADAPTERLIST list;
    ASSERT_TRUE(routing.GetAdapters(list));
    ASSERT_EQ(list.Count, 3);
    EXPECT_STREQ(list.Adapter[0].PhysicalAddress, "00:1A:2B:3C:4D:5E");
    // Six zero bytes give an empty text, not 00:00:00:00:00:00.
    EXPECT_STREQ(list.Adapter[1].PhysicalAddress, "");
    // The name of 300 characters is cut to 255, and strlen finding that length shows that the
    // terminator is still there.
    EXPECT_EQ(std::strlen(list.Adapter[2].Description), 255u);
}

TEST(Adapters, UnreadableTableGivesFalse)
{
    TFixedAdapterSource source;
    source.Add("nic", 2, "127.9.1.1");
    source.readable = false;
    TRecordingRouteBackend backend;
    TRouting routing(backend, source);
    STADAPTERLIST list;
    // A stale count, to show that a failed read resets it and a caller who loops over the list
    // finds nothing.
    list.Count = 5;
    EXPECT_FALSE(routing.GetAdapters(list));
    EXPECT_EQ(list.Count, 0);
    QString address;
    int index = -1;
    EXPECT_FALSE(routing.FindAdapter("nic", address, index));
}

TEST(Adapters, FindAdapterByExactName)
{
    TFixedAdapterSource source;
    source.Add("eth0", 2, "127.9.0.1");
    source.Add("Eth1", 3, "127.9.1.1");
    TRecordingRouteBackend backend;
    TRouting routing(backend, source);
    // A marker that shows whether a failed search writes to its output.
    QString address = "unchanged";
    int index = -1;
    // Names shorter than two characters are refused before the table is read.
    EXPECT_FALSE(routing.FindAdapter("", address, index));
    EXPECT_FALSE(routing.FindAdapter("e", address, index));
    // The source counts its reads, so zero proves that the two short names never got as far as the
    // table.
    EXPECT_EQ(source.reads, 0);
    EXPECT_FALSE(routing.FindAdapter("eth1", address, index));   // letter case counts
    EXPECT_EQ(address, "unchanged");
    EXPECT_TRUE(routing.FindAdapter("Eth1", address, index));
    EXPECT_EQ(address, "127.9.1.1");
    EXPECT_EQ(index, 3);
}

TEST(Adapters, SystemListShowsLoopbackWithoutPhysicalAddress)
{
    // Reads the real adapters of the machine, so the checks hold only for what can be expected
    // anywhere.
    TSystemAdapterSource source;
    TDisabledRouteBackend backend;
    TRouting routing(backend, source);
    STADAPTERLIST list;
    ASSERT_TRUE(routing.GetAdapters(list));
    bool sawLoopback = false;
    for (int i = 0; i < list.Count; ++i) {
        if (std::strcmp(list.Adapter[i].Address, "127.0.0.1") == 0) {
            sawLoopback = true;
            EXPECT_STREQ(list.Adapter[i].PhysicalAddress, "");
            EXPECT_GT(list.Adapter[i].InterfaceIndex, 0);
        }
    }
    // With a full list the loopback adapter may have been cut off, so its absence proves something
    // only when places are left.
    if (list.Count < STADAPTERLIST::kMaxAdapters) {
        EXPECT_TRUE(sawLoopback);
    }
}

TEST(HostRoutes, MetricZeroTakesTheFirstAcceptedMetric)
{
    TFixedAdapterSource source;
    TRecordingRouteBackend backend;
    // Metric 0 asks for a search upwards from 1. With 1 and 2 refused, 3 is accepted and the
    // search stops, which gives three log lines.
    backend.refusedMetrics = {1, 2};
    TRouting routing(backend, source);
    EXPECT_TRUE(routing.AddHostRoute("127.9.55.3", "255.255.255.255", "127.9.0.1", 0, 4));
    EXPECT_EQ(backend.Log(), (QStringList{"add 127.9.55.3 metric 1 via 127.9.0.1 if 4 refused",
                                          "add 127.9.55.3 metric 2 via 127.9.0.1 if 4 refused",
                                          "add 127.9.55.3 metric 3 via 127.9.0.1 if 4"}));
    // The log text leaves out the mask, so it is checked on the recorded call.
    EXPECT_EQ(backend.calls.back().route.mask, "255.255.255.255");
}

TEST(HostRoutes, GivenMetricIsTriedOnceAndMetricZeroStopsAt499)
{
    TFixedAdapterSource source;
    TRecordingRouteBackend backend;
    // A metric given by the caller is not replaced by another: 5 is refused, and 6, which would be
    // accepted, is not tried.
    backend.refusedMetrics = {5};
    TRouting routing(backend, source);
    EXPECT_FALSE(routing.AddHostRoute("127.9.55.3", "255.255.255.255", "127.9.0.1", 5, 4));
    EXPECT_EQ(backend.calls.size(), 1u);
    // Clears the first call so that the count below belongs to the search alone.
    backend.calls.clear();
    backend.refuseAll = true;
    EXPECT_FALSE(routing.AddHostRoute("127.9.55.3", "255.255.255.255", "127.9.0.1", 0, 4));
    // Metrics 1 to 499 make 499 calls. The bound ends the search when no metric is accepted.
    // ASSERT also guards back() on an empty list.
    ASSERT_EQ(backend.calls.size(), 499u);
    EXPECT_EQ(backend.calls.back().route.metric, 499);
}

TEST(HostRoutes, DeletePassesTheRouteThrough)
{
    TFixedAdapterSource source;
    TRecordingRouteBackend backend;
    TRouting routing(backend, source);
    EXPECT_TRUE(routing.DeleteHostRoute("127.9.55.7", "255.255.255.255", "127.9.0.1", 2));
    // The second route has another address, so the log shows that a refused delete was still
    // handed to the backend and its refusal returned.
    backend.refuseDeletes = true;
    EXPECT_FALSE(routing.DeleteHostRoute("127.9.55.8", "255.255.255.255", "127.9.0.1", 2));
    EXPECT_EQ(backend.Log(), (QStringList{"delete 127.9.55.7 via 127.9.0.1 if 2",
                                          "delete 127.9.55.8 via 127.9.0.1 if 2 refused"}));
}

// RouteSetup keeps pointers that outlive a single TRouting, and this test gives it the addresses
// of local objects. They have to be taken out again before the test ends, or later tests would use
// objects that are gone. The steps build on each other, so their order matters.
TEST(RouteSetup, DisabledUnlessInstalledOrSwitchedOn)
{
    TFixedAdapterSource adapters;
    adapters.Add("eth0", 2, "127.9.0.1");
    RouteSetup::SetAdapters(&adapters);

    // Default: every change refused.
    TRouting plain;
    EXPECT_FALSE(plain.AddHostRoute("127.9.55.1", "255.255.255.255", "127.9.0.1", 0, 2));
    EXPECT_FALSE(plain.DeleteHostRoute("127.9.55.1", "255.255.255.255", "127.9.0.1", 2));
    QString address;
    int index = 0;
    EXPECT_TRUE(plain.FindAdapter("eth0", address, index));   // listing needs no backend

    // The setting alone does nothing while no system backend was registered.
    RouteSetup::UseSystemBackend(true);
    EXPECT_FALSE(RouteSetup::SystemBackendInUse());
    TRecordingRouteBackend system;
    RouteSetup::RegisterSystemBackend(&system);
    EXPECT_TRUE(RouteSetup::SystemBackendInUse());
    // A new TRouting is made after each change of the setup, so the test does not depend on
    // whether an older one would follow the change.
    EXPECT_TRUE(TRouting().AddHostRoute("127.9.55.1", "255.255.255.255", "127.9.0.1", 0, 2));
    // One call, because the first metric of the search was accepted.
    EXPECT_EQ(system.calls.size(), 1u);

    // An installed backend wins over the setting.
    TRecordingRouteBackend installed;
    RouteSetup::SetBackend(&installed);
    EXPECT_TRUE(TRouting().DeleteHostRoute("127.9.55.1", "255.255.255.255", "127.9.0.1", 2));
    EXPECT_EQ(installed.calls.size(), 1u);
    // Still 1: the delete went to the installed backend alone, not to both.
    EXPECT_EQ(system.calls.size(), 1u);

    RouteSetup::SetBackend(nullptr);
    RouteSetup::UseSystemBackend(false);
    // The system backend is still registered here but switched off, so the change is refused and
    // its count stays at 1.
    EXPECT_FALSE(TRouting().AddHostRoute("127.9.55.1", "255.255.255.255", "127.9.0.1", 7, 2));
    EXPECT_EQ(system.calls.size(), 1u);
    // Both objects are locals of this test; clearing the pointers leaves the setup as the next
    // test expects it.
    RouteSetup::RegisterSystemBackend(nullptr);
    RouteSetup::SetAdapters(nullptr);
}

} // namespace
