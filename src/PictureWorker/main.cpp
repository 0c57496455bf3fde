// The picture helper: decodes the client's pictures from outside in a
// process of its own, so that a picture that loops, allocates without end or
// crashes its decoder costs one picture, never the client.
#include "PictureWorker/pictureworker.h"

#include <QCoreApplication>

#include <unistd.h>

int main(int argc, char *argv[])
{
    // Before anything is read.
    if (!PictureWorker::limitSelf())
        return 1;
    QCoreApplication application(argc, argv);
    return PictureWorker::serve(STDIN_FILENO, STDOUT_FILENO);
}
