#pragma once

// Every period and wait of the process, with the product's defaults. One value
// is handed from the hub down to the communication manager, the device-link
// workers, the session and the sockets, so a test can scale all of them at once.
struct Timing
{
    int comManagerTickMs = 20;       // communication manager's watchdog check of a long operation
    int udpPortWaitMs = 200;         // "cmd_UDPPort" waits this long for an open under way
    int sessionTickMs = 5000;        // TCP session: reply watches and keep-alive
    int replyWatchTicks = 2;         // session ticks before a reply times out
    int fileReplyWatchTicks = 24;    // the same for file exchanges and (0,5)
    int connectWaitMs = 30000;       // TCP connect
    int disconnectWaitMs = 30000;    // TCP disconnect
    int meterRenewalMs = 24 * 60 * 60 * 1000; // meter subscriptions renewed
    int meterMinCycleMs = 30;        // meter batching never faster than this
    int pollingMs = 1000;            // the host link's periodic reads
    int closeDrainMs = 5000;         // writes still queued at close get this long to go out
};
