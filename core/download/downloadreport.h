#ifndef DOWNLOADREPORT_H
#define DOWNLOADREPORT_H

// What the download workers' Done(index, ok, stage) reports carry. The
// index is a task's (0 or more) or one of the run's own below.
namespace DownloadReport {
enum Index : int {
    RunEnded = -1,  // the final report (RunStage); ok when every task succeeded
    Refused = -2,   // the download service refused the request; the run ends
    NoNetwork = -3, // the network is down; the run has ended without a final report
};
enum Stage : int {
    DownloadStage = 1, // a task's download ended, or the run cannot go on (Refused, NoNetwork)
    InstallStage = 2,  // a task's installation ended
    RunStage = 3,      // the run ended
};
} // namespace DownloadReport

#endif
