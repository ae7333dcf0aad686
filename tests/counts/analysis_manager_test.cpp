// Request statistics against the development server: a burst of records is written once, a
// batch carries the signed-in user's records only, a failed batch comes back.

#include <atomic>
#include <thread>

#include "ShellFixture.h"
#include "protocol/vz/VzTypes.h"
#include "shell/QNAnalysisManager.h"
#include "storage/KeyValueStore.h"

namespace qkl::testing {
namespace {

using Fault = qkl::devserver::MessageServer::Fault;

class AnalysisManagerTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    onMain([&] {
      QNAnalysisManager::Environment environment;
      environment.session = &session();
      environment.login = login_;
      environment.storage = storage_;
      environment.loginUserId = [this] { return user_.load(); };
      environment.networkStatus = [this] { return network_.load(); };
      environment.saveDelay = std::chrono::milliseconds(100);
      manager_ = QNAnalysisManager::create(environment);
    });
  }
  void TearDown() override {
    onMain([&] { manager_.reset(); });
    ShellFixture::TearDown();
  }

  // Reports `count` records from another thread, as the transport does.
  void report(size_t count, const char* name = "GetClassListReq") {
    std::thread([&] {
      for (size_t i = 0; i < count; ++i) manager_->reportWithRequestName(std::string(name), 0, 0.25, 0);
    }).join();
  }

  size_t pending() {
    size_t count = 0;
    onMain([&] { count = manager_->pendingCount(); });
    return count;
  }

  std::atomic<int64_t> user_{kTeacher};
  std::atomic<uint64_t> network_{1};
  std::shared_ptr<QNAnalysisManager> manager_;
};

TEST_F(AnalysisManagerTest, ABurstOfRecordsIsWrittenOnce) {
  report(10);
  report(3, "ReportStatReq");
  network_ = 0;
  report(2);
  ASSERT_TRUE(eventually([&] { return manager_->saveCount() == 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  onMain([&] {
    EXPECT_EQ(manager_->saveCount(), 1u);
    EXPECT_EQ(manager_->pendingCount(), 10u) << "the upload itself and records without network are not kept";
    auto record = std::make_shared<VZNetRecord>();
    record->decode(manager_->records(kTeacher).front());
    EXPECT_EQ(record->cmdId(), 75);
    EXPECT_EQ(record->consume(), 250);
    EXPECT_EQ(record->netType(), 9);
    EXPECT_EQ(record->userId(), kTeacher);
  });

  // A new manager reads back what was written, also when its first use is a new record.
  onMain([&] {
    QNAnalysisManager::Environment environment;
    environment.session = &session();
    environment.storage = storage_;
    EXPECT_EQ(QNAnalysisManager::create(environment)->records(kTeacher).size(), 10u);
  });
  network_ = 1;
  onMain([&] { manager_->close(); });
  onMain([&] {
    QNAnalysisManager::Environment environment;
    environment.session = &session();
    environment.storage = storage_;
    environment.loginUserId = [this] { return user_.load(); };
    environment.networkStatus = [this] { return network_.load(); };
    manager_ = QNAnalysisManager::create(environment);
  });
  report(1);
  ASSERT_TRUE(eventually([&] { return manager_->pendingCount() == 11; }))
      << "the stored records were lost to the first new one";
}

TEST_F(AnalysisManagerTest, ABatchCarriesTheSignedInUsersRecordsAndAFailedOneComesBack) {
  onMain([&] { manager_->setLastUploadReportDate(qkl::Clock::current().now() - std::chrono::seconds(3601)); });
  user_ = 20002;
  report(5);
  user_ = kTeacher;
  server_->injectFault(Fault::of(qkl::devserver::MessageServer::FaultKind::kStatus502, "ReportStatReq"));
  report(501);
  ASSERT_TRUE(eventually([&] { return manager_->pendingCount() == 506 && server_->received().size() >= 2; }));
  EXPECT_TRUE(shell_.uploads().empty());

  // The date went back to the stored one, so the next record starts another batch at once.
  report(1);
  ASSERT_TRUE(eventually([&] { return shell_.uploads().size() == 1; }));
  const auto upload = shell_.uploads().front();
  EXPECT_EQ(upload.records.size(), 502u);
  for (const std::string& bytes : upload.records) {
    auto record = std::make_shared<VZNetRecord>();
    record->decode(bytes);
    ASSERT_EQ(record->userId(), kTeacher);
  }
  EXPECT_TRUE(eventually([&] { return manager_->pendingCount() == 5; })) << "another user's records wait for them";
}

// The client core closes the manager as it ends, while a task may still hold it: the pending
// burst is written at once, and nothing afterwards reaches the collaborators that are gone.
TEST_F(AnalysisManagerTest, ClosingWritesThePendingBurstAndLetsTheCollaboratorsGo) {
  report(3);
  ASSERT_TRUE(eventually([&] { return manager_->pendingCount() == 3; }));
  onMain([&] {
    EXPECT_EQ(manager_->saveCount(), 0u) << "the burst waits for its delay";
    manager_->close();
    EXPECT_EQ(manager_->saveCount(), 1u);
  });
  report(2);
  ASSERT_TRUE(eventually([&] { return manager_->pendingCount() == 5; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  onMain([&] {
    manager_->upload();
    EXPECT_EQ(manager_->saveCount(), 1u) << "a closed manager writes nothing";
    QNAnalysisManager::Environment environment;
    environment.session = &session();
    environment.storage = storage_;
    EXPECT_EQ(QNAnalysisManager::create(environment)->records(kTeacher).size(), 3u);
  });
  EXPECT_TRUE(shell_.uploads().empty());
}

// A reply's thread may be reading the network kind as the core ends: close() waits for that
// read, so nothing the core takes down afterwards is called into.
TEST_F(AnalysisManagerTest, ClosingWaitsForAReplysThreadInsideItsReads) {
  std::atomic<bool> inside{false};
  std::atomic<bool> done{false};
  std::shared_ptr<QNAnalysisManager> manager;
  onMain([&] {
    QNAnalysisManager::Environment environment;
    environment.session = &session();
    environment.networkStatus = [&] {
      inside = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      done = true;
      return uint64_t{1};
    };
    manager = QNAnalysisManager::create(environment);
  });
  std::thread reply([&] { manager->reportWithRequestName(std::string("GetClassListReq"), 0, 0.25, 0); });
  while (!inside) std::this_thread::yield();
  bool doneAtClose = false;
  onMain([&] {
    manager->close();
    doneAtClose = done;
  });
  reply.join();
  EXPECT_TRUE(doneAtClose) << "close() returned while the read was running";
  onMain([&] { manager.reset(); });
}

}  // namespace
}  // namespace qkl::testing
