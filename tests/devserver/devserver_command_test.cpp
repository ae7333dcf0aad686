/*
 * Runs the server's executable as a child process and checks how it ends: exit code 2 plus the
 * usage text for bad options, 1 for a port already taken. Each test feeds a table of arguments to
 * runServer, which returns the exit code and the captured error output, and then looks for an
 * expected fragment in that output. The wait for the child has no time limit, so a case that let
 * the server start serving would hang the test.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "MessageServer.h"

extern char** environ;

namespace {

struct ServerRun {
  // Stays -1 when the process could not be spawned, a value no exit status can have.
  int exitCode = -1;
  std::string errorText;
};

// Runs the development server's executable with `args` and waits for it to end; none of the
// cases here lets it start serving.
ServerRun runServer(std::vector<std::string> args) {
  // mkstemp replaces the X characters in place, so this must be a writable array. Each run gets a
  // file of its own.
  char errorPath[] = "/tmp/qkl_devserver_command_XXXXXX";
  const int errorFile = mkstemp(errorPath);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Error output goes to a file rather than a pipe, so the child cannot block on a full pipe while
  // the parent is still waiting for it.
  posix_spawn_file_actions_adddup2(&actions, errorFile, STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // The program name must be inserted before any pointers are taken, because the insertion can
  // move the strings.
  args.insert(args.begin(), QKL_DEVSERVER_BINARY);
  std::vector<char*> argv;
  // The loop takes references: the pointers must lead into the strings held by args, which outlive
  // the spawn call.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ServerRun run;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal is reported as 128 plus the signal number, for example 139 for
    // signal 11, so a crash cannot pass for the expected 1 or 2.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(errorFile);
  // A fresh stream reads from the start of the file, and it must open the path before unlink
  // removes it.
  std::ifstream in(errorPath);
  run.errorText.assign(std::istreambuf_iterator<char>(in), {});
  unlink(errorPath);
  return run;
}

TEST(DevserverCommandTest, BadOptionValuesAreUsageErrors) {
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // The expected texts are fragments of the message. "80x" covers a value with leading digits that
  // is still no number, and the lone "--storage-port" an option that ends the command line.
  const Case cases[] = {
      {{"--port", "abc"}, "--port needs a port number from 0 to 65535, not \"abc\""},
      {{"--account-port", "70000"}, "--account-port needs a port number"},
      {{"--storage-port", "-1"}, "--storage-port needs a port number"},
      {{"--port", "80x"}, "not \"80x\""},
      {{"--port", ""}, "not \"\""},
      {{"--storage-port"}, "--storage-port needs a value"},
      {{"--colour"}, "unknown option \"--colour\""},
  };
  for (const Case& c : cases) {
    const ServerRun run = runServer(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.args[0] << ": " << run.errorText;
    EXPECT_NE(run.errorText.find(c.says), std::string::npos) << run.errorText;
    EXPECT_NE(run.errorText.find("usage: qkl_devserver"), std::string::npos) << run.errorText;
  }
}

TEST(DevserverCommandTest, APortInUseStopsTheServerWithAClearError) {
  qkl::devserver::MessageServer::Options options;
  options.bodyKey = "devserver-command-test-key";
  // The holder keeps its port for the whole test, so each child process finds it occupied.
  qkl::devserver::MessageServer holder(options);
  const int port = holder.listen();
  ASSERT_GT(port, 0);
  const std::string taken = std::to_string(port);
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  // Each row gives the taken port to one service and 0, meaning any free port, to the other two,
  // so the error can only concern the service under test.
  const Case cases[] = {
      {{"--port", taken, "--account-port", "0", "--storage-port", "0"}, "the message server cannot listen on 127.0.0.1:" + taken},
      {{"--port", "0", "--account-port", taken, "--storage-port", "0"}, "the account service cannot listen on 127.0.0.1:" + taken},
      {{"--port", "0", "--account-port", "0", "--storage-port", taken}, "the object storage cannot listen on 127.0.0.1:" + taken},
  };
  for (const Case& c : cases) {
    const ServerRun run = runServer(c.args);
    EXPECT_EQ(run.exitCode, 1) << run.errorText;
    EXPECT_NE(run.errorText.find(c.says), std::string::npos) << run.errorText;
  }
}

}  // namespace
