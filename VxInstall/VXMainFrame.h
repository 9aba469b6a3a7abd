// VXMainFrame: the installer's only top-level window and the conductor of the install flow.
// It owns the four pages and the extraction worker; pages reach it only through events.
#pragma once

#include "ControlRef.h"
#include "InstallJournal.h"
#include "InstallOutcome.h"
#include "PayloadExtractor.h"
#include "ProgressText.h"
#include "VXInstallPage0.h"
#include "VXInstallPage1.h"
#include "VXInstallPage2.h"
#include "VXInstallPage3.h"
#include "VXInstallThread.h"
#include "VXObjectWnd.h"
#include "controls/TabLayoutUI.h"

#include <atomic>
#include <cstdint>
#include <mutex>

class VXMainFrame : public CVXObjectWnd
{
public:
    // The extractor and the outcome are not owned and must outlive the frame; a null outcome
    // is replaced by one of the frame's own.
    VXMainFrame(IPayloadExtractor* extractor, CVXInstallOutcome* outcome, FreeSpaceFn freeSpace = &SystemFreeSpace);
    ~VXMainFrame() override;

    void on_final_message(HWND window) override;
    LRESULT on_close(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;
    void init_window() override;
    LRESULT handle_custom_message(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;
    LRESULT OnWindowTimer(UINT message, WPARAM wparam, LPARAM lparam, bool& handled) override;
    void OnEvent(int code, int argument, int extra) override;

    // Called by the extraction library, on its threads.
    void OnExtractProgress(uint64_t done, uint64_t total);
    // Called by the worker when an attempt has ended, on its thread.
    void OnAttemptFinished(const InstallResult& result);

private:
    void PostToWindow(int code);
    void StartInstall();
    void OnInstallFinished();
    // Every close route ends here, on the UI thread, outside WM_CLOSE.
    void OnCloseRequest();
    // A page's own close button: the question comes first on every page.
    void OnCloseButton();
    // The user confirmed closing during the installation: stop it and take it back.
    void Cancel();
    void OnUndoProgress(size_t undone, size_t total);
    // Lets the next WM_CLOSE through and posts it.
    void CloseNow();
    // The result of the attempt, when one came; under m_reportLock.
    bool TakePendingResult(InstallResult& result);
    // One log line of what an attempt that succeeded cost beyond its bytes: the journal's writes
    // and the progress reports with the window thread's drawing of them.
    void LogAttemptFigures();

    // Declared before the worker, so that they outlive its join: a report or a result that
    // comes while the worker is being stopped still finds its lock.
    std::mutex m_reportLock;
    HWND m_reportWindow = nullptr;   // where reports are posted; null once the window is gone
    bool m_resultPending = false;    // under m_reportLock
    InstallResult m_pendingResult;   // under m_reportLock
    // Read by the running job, so declared before the worker as well.
    std::atomic<bool> m_cancelRequested{false};
    std::atomic<uint64_t> m_undoDone{0};
    std::atomic<uint64_t> m_undoTotal{0};
    CProgressPace m_progressPace;  // on the worker's thread, restarted before each attempt is queued
    std::atomic<uint32_t> m_reportsReceived{0};  // progress reports of the attempt
    std::atomic<uint32_t> m_reportsShown{0};     // of them, passed on to the page
    // Where the attempt started: the tick, the journal's figures, the window thread's CPU time.
    DWORD m_attemptStartedAt = 0;
    JournalWriteFigures m_journalAtStart;
    uint64_t m_windowCpuAtStart = 0;

    bool m_closeAllowed = false;  // the next WM_CLOSE closes the window
    DWORD m_cancelledAt = 0;      // tick of the user's "确定", for the log
    bool m_boxOpen = false;       // a box of ours runs over the window; close requests wait for its answer

    CVXInstallOutcome m_ownOutcome;
    CVXInstallOutcome* m_outcome;
    CVXInstallThread m_worker;
    CVXInstallPage0 m_page0;
    CVXInstallPage1 m_page1;
    CVXInstallPage2 m_page2;
    CVXInstallPage3 m_page3;
    ControlRef<Lomar::CTabLayoutUI> m_tab;
};
