#include "core/ReportsModule.h"

#include "reports/QKLBehaveRecordManager.h"

ReportsModule::ReportsModule() = default;
ReportsModule::~ReportsModule() = default;

void ReportsModule::build(ClientCore&) { recordManager_ = std::make_unique<QKLBehaveRecordManager>(); }
