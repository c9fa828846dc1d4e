#include "deviceApplication.h"
#include "threadsEnd.h"

// The loop runs only when every start-up step succeeded; a failed start ends
// with 0, as the editor expects of a companion that will not serve.
int main(int argc, char **argv)
{
    bool success = true;
    int code = 0;
    {
        deviceApplication application(argc, argv, success);
        if (success)
            code = application.exec();
    }
    waitForOtherThreadsToEnd(std::chrono::seconds(2));
    return code;
}
