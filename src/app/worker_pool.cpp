// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/worker_pool.h"

#include <QThreadPool>

namespace orvela {

// Hands out one shared thread pool, made on the first call and kept from then on.
QThreadPool* worker_pool()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(16);
        return p;
    }();
    return pool;
}

} // namespace orvela
