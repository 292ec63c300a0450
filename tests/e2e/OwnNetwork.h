// A network of a case's own, so that nothing its programs send leaves this machine: a user and
// network namespace whose loopback is up and whose one other interface, at the address given
// (a /24), is one end of a veth pair; the other end is in a second namespace where nothing
// listens, and the default route leads there. A broadcast to every host leaves by that
// interface and comes back to the namespace's own sockets, as on a machine on a network.
// Programs start in it through launcher() (LoopbackPeers::launcher). It lasts as long as the
// object, or until the test program ends. Needs user namespaces, unshare and nsenter
// (util-linux) and ip (iproute2).
//
//   e2etest::OwnNetwork network("198.51.100.2");
//   if (!network.failure().empty()) GTEST_SKIP() << network.failure();
//   launcher = network.launcher();
#pragma once

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace e2etest
{
class OwnNetwork
{
public:
    explicit OwnNetwork(const std::string& address)
    {
        const std::string failed = make(address);
        if (failed.empty()) return;
        why = "no network of its own (user and network namespaces, util-linux and iproute2): " + failed;
        if (holder != 0) ::kill(holder, SIGKILL);
        end();
    }
    ~OwnNetwork() { end(); }
    OwnNetwork(const OwnNetwork&) = delete;
    OwnNetwork& operator=(const OwnNetwork&) = delete;

    // Empty once the network is made; else why it could not be.
    const std::string& failure() const { return why; }

    // The command before a program that starts it in the network.
    std::vector<std::string> launcher() const
    {
        return {"nsenter", "--target", std::to_string(holder), "--user", "--net", "--preserve-credentials",
                "--"};
    }

private:
    // Starts the holder and waits until it has made the network; what went wrong, if anything.
    std::string make(const std::string& address)
    {
        // The holder reads its input to the end (this object's pipe) and says "ready" on its
        // output once the network is made; the second namespace's holder waits on the same
        // input. Its own namespace is told apart from the first one's by its link.
        const std::string script =
            "set -e\n"
            "ip link set lo up\n"
            "exec 3<&0\n"
            "unshare --net sh -c 'read _' <&3 &\n"
            "other=$!\n"
            "while [ \"$(readlink /proc/$other/ns/net)\" = \"$(readlink /proc/$$/ns/net)\" ]; do\n"
            "  sleep 0.01\n"
            "done\n"
            "ip link add kv0 type veth peer name kv1 netns $other\n"
            "nsenter --target $other --net ip link set kv1 up\n"
            "ip address add " +
            address +
            "/24 dev kv0\n"
            "ip link set kv0 up\n"
            "ip route add default dev kv0\n"
            "echo ready\n"
            "read _\n";
        int input[2], output[2];
        if (pipe2(input, O_CLOEXEC) != 0) return "no pipe";
        if (pipe2(output, O_CLOEXEC) != 0)
        {
            ::close(input[0]);
            ::close(input[1]);
            return "no pipe";
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], 0);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        posix_spawn_file_actions_adddup2(&actions, output[1], 2);
        std::vector<std::string> args = {"unshare", "--user", "--map-root-user", "--net", "sh", "-c", script};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawnp(&holder, "unshare", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        keep = input[1];
        if (spawned != 0)
        {
            holder = 0;
            ::close(output[0]);
            return "unshare could not be started";
        }
        // The holder's lines until "ready", or all it said before it ended.
        std::string said;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (said.find("ready\n") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        {
            pollfd p{output[0], POLLIN, 0};
            if (::poll(&p, 1, 1000) <= 0) continue;
            char buffer[512];
            const ssize_t got = ::read(output[0], buffer, sizeof buffer);
            if (got <= 0) break;
            said.append(buffer, std::size_t(got));
        }
        ::close(output[0]);
        if (said.find("ready\n") == std::string::npos) return said.empty() ? "no answer" : said;
        return {};
    }

    // The end of the input ends both holders.
    void end()
    {
        if (keep >= 0) ::close(keep);
        keep = -1;
        if (holder != 0) ::waitpid(holder, nullptr, 0);
        holder = 0;
    }

    pid_t holder = 0;
    int keep = -1;
    std::string why;
};
} // namespace e2etest
