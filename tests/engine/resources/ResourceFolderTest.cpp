#include "engine/resources/CreatorRegistry.h"
#include "engine/resources/ResourceFolder.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace tamsic::resources {
namespace {

using testsupport::LogCapture;
using util::LogLevel;

struct Asset {
    std::string path;
    int instance = 0;
};

// Loads every path except the ones it is told are missing, and remembers what it was asked.
class FakeLoader : public ResourceLoader<Asset> {
public:
    std::shared_ptr<Asset> load(const std::string& path) override
    {
        requests.push_back(path);
        if (missing.count(path) != 0) {
            util::log(LogLevel::Error, "fake: cannot load ", path);
            return nullptr;
        }
        return std::make_shared<Asset>(Asset{path, 0});
    }

    std::shared_ptr<Asset> createInstance(const std::shared_ptr<Asset>& asset) override
    {
        return std::make_shared<Asset>(Asset{asset->path, ++instances});
    }

    std::vector<std::string> requests;
    std::set<std::string> missing;
    int instances = 0;
};

class ResourceFolderTest : public ::testing::Test {
protected:
    ResourceFolderTest() : m_folder(m_loader) { m_folder.setPrefix("data/things/"); }

    std::shared_ptr<FakeLoader> m_loader = std::make_shared<FakeLoader>();
    ResourceFolder<Asset> m_folder;
};

TEST_F(ResourceFolderTest, AResourceIsLoadedOnceAndCachedUnderTheNameAsGiven)
{
    const std::shared_ptr<Asset> first = m_folder.get("sub/rock.dds").lock();
    const std::shared_ptr<Asset> second = m_folder.get("sub/rock.dds").lock();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->path, "data/things/sub/rock.dds");
    EXPECT_EQ(m_loader->requests, std::vector<std::string>{"data/things/sub/rock.dds"});
    EXPECT_TRUE(m_folder.isCached("sub/rock.dds"));
    EXPECT_FALSE(m_folder.isCached("data/things/sub/rock.dds"));

    // An explicit load reads the file again and replaces the entry.
    const std::shared_ptr<Asset> reloaded = m_folder.load("sub/rock.dds").lock();
    EXPECT_NE(reloaded, first);
    EXPECT_EQ(m_folder.get("sub/rock.dds").lock(), reloaded);
    EXPECT_EQ(m_folder.getCachedCount(), 1u);
}

// A name that failed is not tried again for every use: it gives the error resource (or nothing) with
// no more lines, until it is loaded again on purpose.
TEST_F(ResourceFolderTest, AFailedLoadIsRememberedUntilTheNameIsLoadedAgain)
{
    LogCapture log;
    m_loader->missing = {"data/things/gone.dds", "data/things/error.dds"};
    for (int use = 0; use < 160; ++use)
        EXPECT_TRUE(m_folder.get("gone.dds").expired());
    EXPECT_EQ(log.at(LogLevel::Error).size(), 1u);
    EXPECT_EQ(m_loader->requests, std::vector<std::string>{"data/things/gone.dds"});
    EXPECT_FALSE(m_folder.isCached("gone.dds"));
    EXPECT_TRUE(m_folder.hasFailed("gone.dds"));
    EXPECT_EQ(m_folder.createInstance("gone.dds"), nullptr);

    // An error resource that itself fails to load leaves nothing to fall back to.
    m_folder.setErrorResource("error.dds");
    EXPECT_TRUE(m_folder.get("gone.dds").expired());

    // Once there is an error resource, the failed name gives it, still without trying the file.
    m_loader->missing.erase("data/things/error.dds");
    m_folder.setErrorResource("error.dds");
    const std::shared_ptr<Asset> error = m_folder.get("error.dds").lock();
    ASSERT_NE(error, nullptr);
    log.clear();
    m_loader->requests.clear();
    for (int use = 0; use < 160; ++use)
        EXPECT_EQ(m_folder.get("gone.dds").lock(), error);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(m_loader->requests.empty());
    EXPECT_FALSE(m_folder.isCached("gone.dds"));
    // A failed instance is the error resource itself, not an instance of it.
    EXPECT_EQ(m_folder.createInstance("gone.dds"), error);
    EXPECT_EQ(m_loader->instances, 0);

    // A load on purpose tries the file again: still missing, one line more; once it is there, it loads.
    EXPECT_EQ(m_folder.load("gone.dds").lock(), error);
    EXPECT_EQ(log.at(LogLevel::Error).size(), 1u);
    m_loader->missing.clear();
    EXPECT_EQ(m_folder.get("gone.dds").lock(), error);
    const std::shared_ptr<Asset> loaded = m_folder.load("gone.dds").lock();
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, error);
    EXPECT_FALSE(m_folder.hasFailed("gone.dds"));
    EXPECT_EQ(m_folder.get("gone.dds").lock(), loaded);
}

TEST_F(ResourceFolderTest, NamesThatLeaveTheFolderAreRefusedLikeMissingFiles)
{
    LogCapture log;
    m_folder.setErrorResource("error.dds");
    const std::shared_ptr<Asset> error = m_folder.get("error.dds").lock();
    m_loader->requests.clear();

    for (const std::string name : {"/etc/passwd", "../secret.dds", "sub/../../secret.dds", "..", "sub/..",
                                   "..\\secret.dds", "sub\\..\\..\\secret.dds", "\\root.dds"}) {
        SCOPED_TRACE(name);
        log.clear();
        EXPECT_EQ(m_folder.get(name).lock(), error);
        EXPECT_FALSE(m_folder.isCached(name));
        ASSERT_EQ(log.at(LogLevel::Error).size(), 1u);
        EXPECT_NE(log.at(LogLevel::Error)[0].find(L"Refusing resource name outside its folder: "), std::wstring::npos);
    }
    EXPECT_TRUE(m_loader->requests.empty());

    for (const std::string name : {"sub/rock.dds", "rock..dds", "...", "..rock.dds", "sub/.hidden"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(m_folder.get(name).lock(), error);
    }
}

TEST_F(ResourceFolderTest, InstancesAreDistinctAndShareOneCachedDefinition)
{
    std::shared_ptr<Asset> first = m_folder.createInstance("smoke.ps");
    const std::shared_ptr<Asset> second = m_folder.createInstance("smoke.ps");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->instance, 1);
    EXPECT_EQ(second->instance, 2);
    EXPECT_EQ(m_loader->requests.size(), 1u);
    EXPECT_TRUE(m_folder.isCached("smoke.ps"));

    // The caller owns its instance: the folder keeps none.
    const std::weak_ptr<Asset> weak = first;
    first.reset();
    EXPECT_TRUE(weak.expired());
}

struct Emitter {
    virtual ~Emitter() = default;
    virtual std::string kind() const = 0;
};

template <const char* Kind>
class NamedEmitterCreator : public Creator<Emitter> {
public:
    std::unique_ptr<Emitter> create() override
    {
        struct Named : Emitter {
            std::string kind() const override { return Kind; }
        };
        return std::make_unique<Named>();
    }
};

constexpr char POINT[] = "point";
constexpr char SPHERE[] = "sphere";

TEST(CreatorRegistryTest, ASecondCreatorOfANameIsDroppedWithAnErrorLine)
{
    LogCapture log;
    CreatorRegistry<Creator<Emitter>> registry;
    const auto first = std::make_shared<NamedEmitterCreator<POINT>>();
    registry.registerCreator("Point", first);
    registry.registerCreator("Point", std::make_shared<NamedEmitterCreator<SPHERE>>());

    EXPECT_EQ(registry.findCreator("Point"), first);
    EXPECT_EQ(registry.findCreator("Point")->create()->kind(), "point");
    EXPECT_EQ(registry.findCreator("Disc"), nullptr);
    EXPECT_EQ(registry.getNames(), std::vector<std::string>{"Point"});
    EXPECT_EQ(log.at(LogLevel::Error), std::vector<std::wstring>{L"Could not find creator for class type: Point"});
}

} // namespace
} // namespace tamsic::resources
