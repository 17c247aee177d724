#include "support/Pump.h"
#include "support/ScopedConnectionTimeout.h"

#include "tools/masterserver/MasterServer.h"
#include "tools/masterserver/OrderFlooder.h"

#include <gtest/gtest.h>

// A flooder whose step comes late sends a step's worth at once and then goes on at its rate from there:
// it does not owe the datagrams it missed, so a stalled flooder does not burst. Its time is stepped.
TEST(OrderFlooderTest, ALateStepSendsOneStepsWorthAndOwesNothingItMissed)
{
    const testsupport::ScopedConnectionTimeout timeout(10000);
    tools::MasterServer::Settings settings;
    settings.maxConnections = 4;
    tools::MasterServer server(settings);
    ASSERT_TRUE(server.start());
    constexpr std::uint32_t DATAGRAMS_PER_SECOND = 100;
    tools::OrderFlooder flooder(server.getPort(), DATAGRAMS_PER_SECOND);
    constexpr std::uint32_t START = 1000;
    ASSERT_TRUE(testsupport::pumpUntil({&server, [&] { flooder.service(START); }}, [&] { return flooder.isFlooding(); }));

    constexpr std::uint32_t LATE = START + 10000;
    flooder.step(LATE);
    const std::uint64_t burst = flooder.getDatagramsSent();
    EXPECT_GT(burst, 0u);
    EXPECT_LT(burst, 10u * DATAGRAMS_PER_SECOND);
    flooder.step(LATE);
    EXPECT_EQ(flooder.getDatagramsSent(), burst);
    flooder.step(LATE + 1000 / DATAGRAMS_PER_SECOND);
    EXPECT_EQ(flooder.getDatagramsSent(), burst + 1);
}
