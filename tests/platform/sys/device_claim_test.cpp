#include "platform/sys/device_claim.h"

#include "as_account.h"
#include "planted_locks.h"
#include "scoped_env.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class DeviceClaim : public ::testing::Test {
protected:
    DeviceClaim() : folder(make_folder()), runtime("XDG_RUNTIME_DIR", folder.c_str()) {}
    ~DeviceClaim() override { std::filesystem::remove_all(folder); }

    static std::string make_folder()
    {
        char name[] = "/tmp/varnex-claim-test-XXXXXX";
        return mkdtemp(name) ? name : "/tmp";
    }

    std::string folder;
    ScopedEnv runtime;
};

TEST_F(DeviceClaim, HeldReleasedAndRefusedInOneProcess)
{
    CLAIM_RESULT result;
    EXPECT_EQ(claim_device("", result), nullptr);
    EXPECT_EQ(result, CLAIM_RESULT::FAILED);
    EXPECT_FALSE(device_claimed(""));

    EXPECT_FALSE(device_claimed("58526.447544"));
    auto held = claim_device("58526.447544", result);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(result, CLAIM_RESULT::HELD);
    EXPECT_TRUE(device_claimed("58526.447544"));

    // A second claim in the same process fails, as a second semaphore of that name would.
    EXPECT_EQ(claim_device("58526.447544", result), nullptr);
    EXPECT_EQ(result, CLAIM_RESULT::HELD_ELSEWHERE);

    held.reset();
    EXPECT_FALSE(device_claimed("58526.447544"));
    EXPECT_NE(claim_device("58526.447544", result), nullptr);
}

TEST_F(DeviceClaim, AnotherProcessHoldsItUntilItIsKilled)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        CLAIM_RESULT result;
        auto held = claim_device("Nordane JL1", result);
        const char byte = held ? 'y' : 'n';
        (void)!write(ready[1], &byte, 1);
        pause();
        _exit(0);
    }
    close(ready[1]);   // a child that ends without a word ends the read
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');

    CLAIM_RESULT result;
    EXPECT_EQ(claim_device("NORDANE jl1", result), nullptr);   // names differing in case contend
    EXPECT_EQ(result, CLAIM_RESULT::HELD_ELSEWHERE);
    EXPECT_TRUE(device_claimed("nordane JL1"));

    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_NE(claim_device("Nordane JL1", result), nullptr);
    EXPECT_EQ(result, CLAIM_RESULT::HELD);
    close(ready[0]);
}

// Serial numbers that differ only in characters a file name cannot hold as they are are
// different instruments: a claim of one leaves the others free. Names differing in case contend.
TEST_F(DeviceClaim, NamesDifferingInOddCharactersAreClaimedApart)
{
    CLAIM_RESULT result;
    const auto held = claim_device("61756.0009/1", result);
    ASSERT_EQ(result, CLAIM_RESULT::HELD);
    for (const char* other : {"61756.0009_1", "61756.0009 1", "61756.0009%2F1", "61756.0009%2f1", "61756.0009\\1"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(device_claimed(other));
        EXPECT_NE(claim_device(other, result), nullptr);
    }
    EXPECT_TRUE(device_claimed("61756.0009/1"));
    const auto letters = claim_device("Nordane JL1", result);
    ASSERT_EQ(result, CLAIM_RESULT::HELD);
    EXPECT_TRUE(device_claimed("NORDANE jl1"));
    EXPECT_EQ(INSTANCE_LOCK::path_of("varnex-claim-58526.447544"), folder + "/varnex/varnex-claim-58526.447544.lock");
}

std::string refusal_of(const char* entry, const std::string& path, const char* reason)
{
    return "Can't use the lock " + std::string(entry) + " " + path + ": " + reason +
           " -- its owner or root must remove it, or setting XDG_RUNTIME_DIR to a folder of your own closed to other "
           "accounts (chmod 700) avoids it";
}

// Whatever is planted in the lock folder's place or at a claim's lock file: no claim is made,
// nothing is made through a link, the probe says "not held" at once, and the refusal names the
// folder or the file and what is wrong with it. A planted folder refuses the scans' turns too.
TEST(PlantedLocks, AreRefusedAndNeverWaitedOn)
{
    const std::string name = "58526.447546";
    for (const PlantedLocks::CASE& c : PlantedLocks::CASES) {
        SCOPED_TRACE(c.what);
        if (!PlantedLocks::can_plant(c))
            continue;
        const PlantedLocks planted(c, "varnex-claim-" + name + ".lock");
        CLAIM_RESULT result = CLAIM_RESULT::HELD;
        std::string refusal;
        EXPECT_EQ(claim_device(name, result, &refusal), nullptr);
        EXPECT_EQ(result, CLAIM_RESULT::UNSAFE);
        EXPECT_EQ(refusal, planted.refusal());
        bool held = true;
        EXPECT_TRUE(planted.returns_in_time([&] { held = device_claimed(name); }));
        EXPECT_FALSE(held);
        EXPECT_EQ(claims_refusal().empty(), !planted.folder_refused());
        EXPECT_EQ(take_look_turn(name, result) != nullptr, !planted.folder_refused());
        EXPECT_TRUE(planted.nothing_made_through_a_link());
    }
}

// Without $XDG_RUNTIME_DIR the lock folder is /tmp/varnex-<uid>/, a name any account can take
// first. Here the test runs a claim as an account of its own while root plants that folder: a link
// to a mode-700 folder of the account's own, or a folder of root's. The claim is refused, naming
// the folder, and nothing is made through the link.
TEST(RuntimeFolderFallback, AFolderAnotherAccountTookFirstIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "planting a folder for another account needs root";
    const uid_t account = 3000000 + static_cast<uid_t>(getpid());   // no one else's
    const std::string runtime = "/tmp/varnex-" + std::to_string(account);
    const std::string own = runtime + "-own";
    struct PLANTED {
        const char* what;
        std::function<void()> plant;
        const char* reason;
    };
    const PLANTED planted[] = {
        {"a link to a mode-700 folder of the account's own",
         [&] {
             ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
             ASSERT_EQ(chown(own.c_str(), account, account), 0);
             ASSERT_EQ(symlink(own.c_str(), runtime.c_str()), 0);
         },
         "it is a link"},
        {"a folder of root's", [&] { ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0); }, "it is owned by another account"},
    };
    for (const PLANTED& p : planted) {
        SCOPED_TRACE(p.what);
        p.plant();
        const std::string refusal = as_account(account, nullptr, [] {
            CLAIM_RESULT result = CLAIM_RESULT::HELD;
            std::string refusal;
            const bool claimed = claim_device("58526.447547", result, &refusal) != nullptr;
            return !claimed && result == CLAIM_RESULT::UNSAFE ? refusal : "(claimed or not refused as unsafe)";
        });
        EXPECT_EQ(refusal, refusal_of("folder", runtime + "/", p.reason));
        std::error_code ignored;
        EXPECT_TRUE(!std::filesystem::exists(own) || std::filesystem::is_empty(own));
        std::filesystem::remove(runtime, ignored);
        std::filesystem::remove_all(own, ignored);
    }
}

// With $XDG_RUNTIME_DIR naming a folder that is not there, claims go to the fallback folder and
// still keep an instrument to one holder.
TEST_F(DeviceClaim, AMissingRuntimeFolderFallsBackToTheTemporaryFolder)
{
    ScopedEnv missing("XDG_RUNTIME_DIR", (folder + "/gone").c_str());
    const std::string name = "58526.447545-" + std::to_string(getpid());   // the machine's folder
    CLAIM_RESULT result;
    const auto held = claim_device(name, result);
    ASSERT_EQ(result, CLAIM_RESULT::HELD);
    EXPECT_TRUE(device_claimed(name));
    EXPECT_EQ(claim_device(name, result), nullptr);
    EXPECT_EQ(result, CLAIM_RESULT::HELD_ELSEWHERE);
    EXPECT_EQ(INSTANCE_LOCK::path_of("x").rfind("/tmp/varnex-" + std::to_string(getuid()) + "/", 0), 0u);
}

// Device lists probe claims while a run takes one: a probe never makes the claim fail, also one
// that its process is held in the middle of, as a busy machine holds it for any time. Another
// process probes without end, and is stopped now and then while claims are made.
TEST_F(DeviceClaim, ProbesNeverRefuseAClaim)
{
    const pid_t lists = fork();
    if (lists == 0) {
        for (;;)
            device_claimed("60101.000900");
    }
    ASSERT_GT(lists, 0);
    struct ENDED_AT_RETURN {
        pid_t pid;
        ~ENDED_AT_RETURN()
        {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } lists_end{lists};
    int refused = 0;
    for (int i = 0; i < 200; ++i) {
        usleep(200);
        ASSERT_EQ(kill(lists, SIGSTOP), 0);
        int status = 0;
        ASSERT_EQ(waitpid(lists, &status, WUNTRACED), lists);
        CLAIM_RESULT result = CLAIM_RESULT::FAILED;
        refused += claim_device("60101.000900", result) == nullptr;
        ASSERT_EQ(kill(lists, SIGCONT), 0);
    }
    EXPECT_EQ(refused, 0);
}

}  // namespace
