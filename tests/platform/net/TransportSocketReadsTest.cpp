#include "support/Pump.h"

#include "platform/net/Transport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/socket.h>

#include <atomic>

// The receive calls of this process are counted on their way to the C library: the transport's own
// and ENet's (its library's calls land here too, since the program's definitions come first). They are
// passed on unchanged, so the other tests of the binary read as before.
namespace {

std::atomic<int> g_socketReads{0};

template <typename Function>
Function nextDefinition(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" ssize_t recv(int socket, void* buffer, size_t length, int flags)
{
    static const auto next = nextDefinition<ssize_t (*)(int, void*, size_t, int)>("recv");
    g_socketReads.fetch_add(1, std::memory_order_relaxed);
    return next(socket, buffer, length, flags);
}

extern "C" ssize_t recvfrom(int socket, void* buffer, size_t length, int flags, sockaddr* from, socklen_t* fromLength)
{
    static const auto next = nextDefinition<ssize_t (*)(int, void*, size_t, int, sockaddr*, socklen_t*)>("recvfrom");
    g_socketReads.fetch_add(1, std::memory_order_relaxed);
    return next(socket, buffer, length, flags, from, fromLength);
}

extern "C" ssize_t recvmsg(int socket, msghdr* message, int flags)
{
    static const auto next = nextDefinition<ssize_t (*)(int, msghdr*, int)>("recvmsg");
    g_socketReads.fetch_add(1, std::memory_order_relaxed);
    return next(socket, message, flags);
}

// A transport with nothing waiting reads its socket once a service, as ENet alone does: looking for
// short datagrams is left to the services that read something.
TEST(TransportSocketReadsTest, AnIdleServiceReadsItsSocketOnce)
{
    constexpr int SERVICES = 200;
    platform::net::Transport idle{testsupport::wallTime()};
    ASSERT_TRUE(idle.startup(2, 0));
    idle.service();
    const int before = g_socketReads.load();
    for (int i = 0; i < SERVICES; ++i)
        idle.service();
    EXPECT_EQ(g_socketReads.load() - before, SERVICES);
}
