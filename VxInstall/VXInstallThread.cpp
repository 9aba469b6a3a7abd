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
    if (job.undoOnly)
    {
        InstallResult result = RunUndoJob(job);
        if (job.onFinished) job.onFinished(result);
        return;
    }
    // Stopping the worker cancels the running extraction: its owner never waits for a whole payload.
    std::function<bool()> asked = job.isCancelled;
    job.isCancelled = [this, asked] { return IsStopping() || (asked && asked()); };
    InstallResult result = RunInstallJob(job, m_extractor, m_freeSpace);
    if (job.onFinished) job.onFinished(result);
}
