#include <QTest>
class TestSyncFaults : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestSyncFaults)
#include "tst_sync_faults.moc"
