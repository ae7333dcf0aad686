// The chat server of the demo: a local prosody with the demo users, the class rooms and a little
// history, running until it is stopped (SIGTERM or SIGINT).
//   QKL_IM_PASSWORD=PW qkl_imserver --port P [--free-port-if-busy] [--domain D]
// (the password comes from the environment, not the command line other users can read). A port
// that another program holds is refused, or with --free-port-if-busy a free one is taken; the
// line "prosody on 127.0.0.1:PORT" says which once the server is ready.
// Test hooks against a running server: a command message as the administrator, and COUNT
// numbered texts from one user to another ("第1条" ...):
//   QKL_IM_PASSWORD=PW qkl_imserver --port P [--domain D] --command USER CMD
//   QKL_IM_PASSWORD=PW qkl_imserver --port P [--domain D] --texts FROM TO COUNT
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ImServer.h"

namespace {

volatile sig_atomic_t stopRequested = 0;
void onSignal(int) { stopRequested = 1; }

bool history(qkl::imserver::ImServer& server, std::string* error) {
  struct Line {
    const char* from;
    const char* to;
    const char* text;
    bool group;
  } lines[] = {
      {"admin", "20001", "欢迎使用家校沟通，有问题请联系客服 400-800-1234", false},
      {"20011", "20001", "王老师您好，孩子今天发烧请假一天", false},
      {"20001", "20011", "好的，祝孩子早日康复", false},
      {"20011", "20001", "谢谢老师！我的电话是 13800000011", false},
      {"20001", "class301", "明天春游，请家长准备午餐 https://127.0.0.1:8444/notice.html", true},
      {"20021", "class301", "收到", true},
      {"20001", "class302", "本周作业已发布，请查收", true},
      {"20002", "class302", "好的", true},
  };
  for (const auto& line : lines) {
    if (!server.sendTextAs(line.from, line.to, line.text, line.group, error)) return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  qkl::imserver::ImServer::Options options;
  std::string commandUser;
  std::string command;
  std::string textsFrom;
  std::string textsTo;
  int textCount = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (argument == "--port") {
      options.port = static_cast<unsigned short>(std::atoi(next().c_str()));
    } else if (argument == "--free-port-if-busy") {
      options.freePortIfBusy = true;
    } else if (argument == "--domain") {
      options.domain = next();
    } else if (argument == "--command") {
      commandUser = next();
      command = next();
    } else if (argument == "--texts") {
      textsFrom = next();
      textsTo = next();
      textCount = std::atoi(next().c_str());
    } else {
      std::fprintf(stderr, "qkl_imserver: unknown argument %s\n", argument.c_str());
      return 2;
    }
  }
  if (const char* password = std::getenv("QKL_IM_PASSWORD")) options.password = password;
  if (options.password.empty() || options.port == 0) {
    std::fprintf(stderr,
                 "usage: QKL_IM_PASSWORD=PW qkl_imserver --port P [--free-port-if-busy] [--domain D] [--command USER CMD]"
                 " [--texts FROM TO COUNT]\n");
    return 2;
  }
  std::string error;
  if (!textsFrom.empty()) {
    std::vector<std::string> texts;
    for (int i = 1; i <= textCount; ++i) texts.push_back("第" + std::to_string(i) + "条");
    if (textsTo.empty() || textCount < 1 || !qkl::imserver::ImServer::sendTextsTo(options, textsFrom, textsTo, texts, &error)) {
      std::fprintf(stderr, "qkl_imserver: %s\n", error.empty() ? "--texts FROM TO COUNT" : error.c_str());
      return 1;
    }
    return 0;
  }
  if (!commandUser.empty()) {
    if (!qkl::imserver::ImServer::sendCommandTo(options, commandUser, command, &error)) {
      std::fprintf(stderr, "qkl_imserver: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  options.users = {"20001", "20002", "20003", "20011", "20021", "20031", "20041"};
  options.rooms = {{"class301", "三年级一班", {"20001", "20011", "20021"}}, {"class302", "三年级二班", {"20001", "20002"}}};
  auto server = qkl::imserver::ImServer::start(options, &error);
  if (!server || !history(*server, &error)) {
    std::fprintf(stderr, "qkl_imserver: %s\n", error.c_str());
    return 1;
  }
  signal(SIGTERM, onSignal);
  signal(SIGINT, onSignal);
  std::printf("qkl_imserver: prosody on 127.0.0.1:%u, domain %s\n", server->port(), server->domain().c_str());
  std::fflush(stdout);
  while (!stopRequested) pause();
  return 0;
}
