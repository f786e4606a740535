// The thread pool of the notebook's work away from the window thread: the
// album's thumbnails and pictures, the texts for finding. It is not Qt's
// global pool, because Qt's own painting and image conversions split their
// work over that one and wait for it (Qt 6.4): a window whose thumbnails
// filled it would stop painting until a hundred photos were decoded.
#pragma once

class QThreadPool;

// As many threads as processors; made at its first use, and at the program's
// end it waits for the jobs still running.
QThreadPool &NbWorkPool();
