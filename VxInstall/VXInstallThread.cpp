#include "VXInstallThread.h"

CVXInstallThread::CVXInstallThread(IPayloadExtractor* extractor, FreeSpaceFn freeSpace)
    : m_extractor(extractor), m_freeSpace(freeSpace)
{
    Start();
}

// Stop before our own members go: the worker may be inside OnJob.
CVXInstallThread::~CVXInstallThread() { Stop(); }

void CVXInstallThread::OnJob(NINSTALL_INFO job)
{
    InstallResult result = RunInstallJob(job, m_extractor, m_freeSpace);
    if (job.onFinished) job.onFinished(result);
}
