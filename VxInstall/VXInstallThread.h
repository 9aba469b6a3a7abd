// The extraction worker: each job is one installation attempt (checks, then extraction), run
// through the extraction library; its result goes back through the job's finish callback.
#pragma once

#include "InstallJob.h"
#include "PayloadExtractor.h"
#include "VXThread.h"

class CVXInstallThread : public CVXThread<NINSTALL_INFO>
{
public:
    // The extractor is not owned and must outlive the worker; null makes every job fail as a
    // missing library. The free-space function is replaceable for tests.
    explicit CVXInstallThread(IPayloadExtractor* extractor, FreeSpaceFn freeSpace = &SystemFreeSpace);
    ~CVXInstallThread() override;

protected:
    void OnJob(NINSTALL_INFO job) override;

private:
    IPayloadExtractor* m_extractor;
    FreeSpaceFn m_freeSpace;
};
