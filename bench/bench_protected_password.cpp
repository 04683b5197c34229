// SPDX-License-Identifier: GPL-3.0-or-later
// The protected space's password, both stored forms:
//  - how long one unlock takes in the program (stored record read, checked, and for an
//    old digest the rewrite), median of several runs;
//  - how many guesses per second someone holding a copy of the library file gets against
//    each form on this machine, one thread per core. Against the old digest this is a
//    floor: a GPU tries SHA-256 thousands of times faster, while Argon2id's 64 MiB per
//    guess keeps GPUs and many cores far from that.
//   bench_protected_password [runs=7] [seconds per rate=3]
#include "bench_support.h"

#include "actions/protected_password.h"
#include "app/app_paths.h"
#include "library/database.h"
#include "library/library_schema.h"
#include "support/test_environment.h"

#include <sodium.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace orvela;

namespace {

// Guesses per second over all threads: each thread tries candidates "guess<n>" until the
// time is up.
template <typename Try> double guesses_per_second(int threads, double seconds, Try try_one)
{
    std::atomic<long long> total{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    QElapsedTimer clock;
    clock.start();
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            long long n = 0;
            char candidate[32];
            while (!stop.load(std::memory_order_relaxed)) {
                const int length = std::snprintf(candidate, sizeof candidate, "guess%d-%lld", t, n);
                try_one(candidate, size_t(length));
                ++n;
            }
            total += n;
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(qint64(seconds * 1000)));
    stop = true;
    for (std::thread& worker : workers) {
        worker.join();
    }
    return double(total.load()) / (double(clock.nsecsElapsed()) / 1e9);
}

double unlock_ms(Database& db, const QString& record, const QString& password)
{
    set_setting(db, QLatin1String(PROTECTED_PASSWORD_SETTING), record);
    QElapsedTimer clock;
    clock.start();
    const bool ok = unlock_protected_password(db, password);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!ok) {
        std::fprintf(stderr, "unlock refused a right password\n");
        std::exit(1);
    }
    return ms;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const double seconds = argc > 2 ? std::max(0.5, std::atof(argv[2])) : 3.0;
    if (sodium_init() < 0) {
        return 1;
    }
    test::make_app_dir(QStringLiteral("bench-password"));
    Database db;
    db.open(DB_FILE());
    setup_database(db);

    const QString password = QStringLiteral("correct horse battery");
    const QString record = make_password_record(password);
    std::printf("stored record: %s, %d characters\n", qPrintable(record.section(QLatin1Char('$'), 1, 3)),
                int(record.size()));

    std::vector<double> create;
    std::vector<double> unlock;
    std::vector<double> upgrade;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        store_protected_password(db, password);
        create.push_back(double(clock.nsecsElapsed()) / 1e6);
        unlock.push_back(unlock_ms(db, record, password));
        upgrade.push_back(unlock_ms(db, hash_password(password), password));
    }
    std::printf("choose a password (derive + store):   median %.0f ms over %d runs\n", bench::median(create),
                runs);
    std::printf("unlock, Argon2id record:               median %.0f ms over %d runs\n", bench::median(unlock),
                runs);
    std::printf("unlock, old digest (check + upgrade):  median %.0f ms over %d runs\n",
                bench::median(upgrade), runs);

    const QByteArray digestHex = hash_password(password).toLatin1();
    unsigned char digest[crypto_hash_sha256_BYTES];
    sodium_hex2bin(digest, sizeof digest, digestHex.constData(), size_t(digestHex.size()), nullptr, nullptr,
                   nullptr);
    const QByteArray recordText = record.toLatin1();
    const int cores = std::max(1u, std::thread::hardware_concurrency());

    for (const int threads : {1, cores}) {
        const double legacy = guesses_per_second(threads, seconds, [&](const char* guess, size_t length) {
            unsigned char out[crypto_hash_sha256_BYTES];
            crypto_hash_sha256_state state;
            crypto_hash_sha256_init(&state);
            crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>("orvela-movie-chest:"),
                                      19);
            crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(guess), length);
            crypto_hash_sha256_final(&state, out);
            if (sodium_memcmp(out, digest, sizeof out) == 0) {
                std::printf("found\n");
            }
        });
        const double derived = guesses_per_second(threads, seconds, [&](const char* guess, size_t length) {
            if (crypto_pwhash_str_verify(recordText.constData(), guess, length) == 0) {
                std::printf("found\n");
            }
        });
        std::printf(
            "attacker, %d thread(s): old digest %.3g guesses/s, Argon2id %.3g guesses/s (%.3g times fewer)\n",
            threads, legacy, derived, derived > 0 ? legacy / derived : 0.0);
    }
    std::printf("peak memory %.0f MB\n", bench::peak_rss_mb());
    return 0;
}
