// Interrupts during a wrapper run: the job cleans up as after any failed
// run, no later operand is touched, and plix ends by the signal, so that
// the calling shell sees the interrupt.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"

namespace plix_test {
namespace {

using SignalsTest = E2eTest;

using namespace std::chrono_literals;

bool wait_for_file(const std::string& path) {
  for (int i = 0; i < 1000; ++i) {
    if (E2eTest::exists(path)) {
      return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// True once the process is gone or only waits to be collected.
bool ended(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    const std::string stat =
        E2eTest::read_file("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t paren = stat.rfind(')');
    if (stat.empty() ||
        (paren != std::string::npos && stat.compare(paren, 4, ") Z ") == 0)) {
      return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// The bits of SIGHUP, SIGINT, SIGQUIT and SIGTERM in a mask of
// /proc/PID/status.
unsigned long long interrupt_bits(const std::string& status,
                                  const std::string& field) {
  const std::size_t at = status.find(field + ":\t");
  if (at == std::string::npos) {
    return ~0ULL;
  }
  const unsigned long long mask =
      std::strtoull(status.c_str() + at + field.size() + 2, nullptr, 16);
  return mask & ((1ULL << (SIGHUP - 1)) | (1ULL << (SIGINT - 1)) |
                 (1ULL << (SIGQUIT - 1)) | (1ULL << (SIGTERM - 1)));
}

TEST_F(SignalsTest, AnInterruptedRunCleansUpAndEndsByTheSignal) {
  // The sleep runs in a process of its own below the wrapper's shell, as
  // an extraction tool does; it names itself before it starts.
  sys_wrapper("zip",
              "printf p > p1; printf p > p2\n"
              "cat /proc/self/status > '" +
                  root_ +
                  "/status'\n"
                  "sh -c 'echo $$ > \"$1\"; exec sleep 3' sh '" +
                  root_ +
                  "/sleeper'\n"
                  ": > late\n");
  const std::string failed = "plix: could not extract archive: a.zip\n";
  const std::string partial = "a/\na/p1=p\na/p2=p\na.zip=z\nb.zip=z\n";
  const std::string cleaned = "a.zip=z\nb.zip=z\n";
  const struct {
    const char* name;
    int sig;
    bool group;  // to the process group, as a terminal sends it
    bool cleanup;
    std::string out, tree;
  } rows[] = {
    { "SIGINT to the group", SIGINT, true, false, "a/\n", partial },
    { "SIGINT to the group, -c", SIGINT, true, true, "", cleaned },
    { "SIGTERM to plix", SIGTERM, false, false, "a/\n", partial },
    { "SIGTERM to plix, -c", SIGTERM, false, true, "", cleaned },
    { "SIGHUP to plix", SIGHUP, false, false, "a/\n", partial },
    { "SIGQUIT to the group, -c", SIGQUIT, true, true, "", cleaned },
  };
  // Neither plix nor its wrapper leaves a core file for SIGQUIT.
  launcher_ = { "/bin/sh", "-c", "ulimit -c 0 && exec \"$@\"", "sh" };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    remove_all(work_);
    make_dir(work_);
    remove_all(root_ + "/sleeper");
    write_file(work_ + "/a.zip", "z");
    write_file(work_ + "/b.zip", "z");
    std::vector<std::string> args = { "a.zip", "b.zip" };
    if (row.cleanup) {
      args.insert(args.begin(), "-c");
    }
    running_program p = start_plix(work_, args);
    ASSERT_TRUE(wait_for_file(root_ + "/sleeper"));
    std::string sleeper;
    for (int i = 0; i < 100 && sleeper.empty(); ++i) {
      std::this_thread::sleep_for(10ms);
      sleeper = read_file(root_ + "/sleeper");
    }
    // plix leads a process group of its own (the harness starts it so).
    kill(row.group ? -p.pid : p.pid, row.sig);
    const run_result r = finish_program(p);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, failed);
    EXPECT_EQ(r.status, 128 + row.sig);
    EXPECT_TRUE(ended(std::atoi(sleeper.c_str())))
        << "the wrapper's sleep " << sleeper << "is still running";
    EXPECT_EQ(tree(work_), row.tree);
  }
  // The wrapper's processes start with the default actions and nothing
  // blocked, whatever plix does with the signals meanwhile.
  const std::string status = read_file(root_ + "/status");
  EXPECT_EQ(interrupt_bits(status, "SigIgn"), 0u) << status;
  EXPECT_EQ(interrupt_bits(status, "SigBlk"), 0u) << status;
}

// An interrupt that reaches plix alone fails the run even when the
// wrapper then claims success: it may not have seen every member through.
TEST_F(SignalsTest, AnInterruptToPlixAloneFailsARunThatExitsWithZero) {
  sys_wrapper("zip", "printf x > f; kill -INT $PPID; exit 0\n");
  write_file(work_ + "/a.zip", "z");
  write_file(work_ + "/b.zip", "z");
  const run_result r = plix({ "-u", "a.zip", "b.zip" });
  EXPECT_EQ(r.out, "f\n");
  EXPECT_EQ(r.err, "plix: could not extract archive: a.zip\n");
  EXPECT_EQ(r.status, 128 + SIGINT);
  EXPECT_EQ(tree(work_), "a.zip=z\nb.zip=z\nf=x\n");
}

// Some daemons and language runtimes pass SIGCHLD on ignored; the kernel
// then collects every child itself and no status could be waited for.
TEST_F(SignalsTest, AnIgnoredSigchldIsNoFailure) {
  sys_wrapper("zip", "printf x > f\n");
  write_file(work_ + "/a.zip", "z");
  launcher_ = { "/usr/bin/env", "--ignore-signal=CHLD" };
  const run_result r = plix({ "-u", "a.zip" });
  EXPECT_EQ(r.out, "f\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(tree(work_), "f=x\n");
}

}  // namespace
}  // namespace plix_test
