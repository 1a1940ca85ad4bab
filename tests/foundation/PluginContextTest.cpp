/*
 * Checks that the plug-in context answers port and on/off questions from the configuration behind
 * host object two, and gives 0 and false when that chain is broken. The context asks the provider
 * for its configuration and reads the value from there at the time of the call. The last test uses
 * the process-wide context, whose state outlives the test, so it has to find it empty and leaves
 * it empty.
 */
#include <gtest/gtest.h>

#include "foundation/PluginContext.h"
#include "foundation/Singleton.h"

namespace {

class CConfig : public orvanedesk::IClientConfig {
public:
    uint16_t GetLocalUpgradeServerPort() const override { return m_usPort; }
    bool IsUpgradeServerEnabled() const override { return m_bEnabled; }
    uint16_t m_usPort = 0;
    bool m_bEnabled = false;
};

class CProvider : public orvanedesk::IClientConfigProvider {
public:
    orvanedesk::IClientConfig* GetClientConfig() override { return m_pConfig; }
    // Null by default, which stands for a host that has no configuration to give.
    orvanedesk::IClientConfig* m_pConfig = nullptr;
};

TEST(PluginContext, ValuesComeFromHostObjectTwosConfiguration) {
    Tamber::CPluginContext context;
    CConfig config;
    config.m_usPort = 8686;
    config.m_bEnabled = true;
    CProvider provider;
    provider.m_pConfig = &config;
    context.SetHostInterface2(&provider);
    EXPECT_EQ(context.GetLocalUpgradeServerPort(), 8686);
    EXPECT_TRUE(context.IsUpgradeServerEnabled());

    // Read anew on every call.
    config.m_usPort = 65535;
    config.m_bEnabled = false;
    EXPECT_EQ(context.GetLocalUpgradeServerPort(), 65535);
    EXPECT_FALSE(context.IsUpgradeServerEnabled());
}

TEST(PluginContext, MissingHostObjectOrConfigurationGivesZeroAndOff) {
    Tamber::CPluginContext context;
    EXPECT_EQ(context.GetLocalUpgradeServerPort(), 0);
    EXPECT_FALSE(context.IsUpgradeServerEnabled());

    CProvider provider;  // yields no configuration
    context.SetHostInterface2(&provider);
    EXPECT_EQ(context.GetLocalUpgradeServerPort(), 0);
    EXPECT_FALSE(context.IsUpgradeServerEnabled());
}

TEST(PluginContext, ClearForgetsAllFourHostObjects) {
    Tamber::CPluginContext& context = Corvel::CSingleton<Tamber::CPluginContext>::Instance();
    EXPECT_EQ(context.GetHostInterface1(), nullptr);
    EXPECT_EQ(context.GetHostInterface2(), nullptr);
    // Only the three distinct addresses matter, as they show a setter that stores into the wrong
    // slot. Slot two needs a real provider because the context calls through it.
    int aHost[3];
    CConfig config;
    config.m_usPort = 80;
    config.m_bEnabled = true;
    CProvider provider;
    provider.m_pConfig = &config;
    context.SetHostInterface1(&aHost[0]);
    context.SetHostInterface2(&provider);
    context.SetHostInterface3(&aHost[1]);
    context.SetHostInterface4(&aHost[2]);
    EXPECT_EQ(context.GetHostInterface1(), &aHost[0]);
    EXPECT_EQ(context.GetHostInterface2(), &provider);
    EXPECT_EQ(context.GetHostInterface3(), &aHost[1]);
    EXPECT_EQ(context.GetHostInterface4(), &aHost[2]);
    EXPECT_EQ(context.GetLocalUpgradeServerPort(), 80);

    // Has to happen before provider and config go out of scope, or the singleton would keep
    // pointers to dead locals.
    context.Clear();
    EXPECT_EQ(context.GetHostInterface1(), nullptr);
    EXPECT_EQ(context.GetHostInterface2(), nullptr);
    EXPECT_EQ(context.GetHostInterface3(), nullptr);
    EXPECT_EQ(context.GetHostInterface4(), nullptr);
    EXPECT_EQ(context.GetLocalUpgradeServerPort(), 0);
    EXPECT_FALSE(context.IsUpgradeServerEnabled());
}

}  // namespace
