/*
 * Runs the scheduler on the real event loop with short delays, and compares the clock with the
 * system's own.
 */
#include "app/platform/tempo_qt.hpp"

#include <gtest/gtest.h>

#include <QTest>

#include "app/platform/prova_piattaforma.hpp"

namespace {

TEST(PianificatoreQt, SaltaIlLavoroDiUnProprietarioFinito) {
    ProvaPiattaforma::applicazione();
    PianificatoreQt pianificatore;
    std::vector<std::string> fatti;
    auto vivo = std::make_shared<int>(0);
    auto finito = std::make_shared<int>(0);
    // Asked for first but due last, so the order of the results shows that the delay counts.
    pianificatore.dopo(
        std::chrono::milliseconds(20), [&] { fatti.push_back("secondo"); }, vivo);
    pianificatore.dopo(
        std::chrono::milliseconds(0), [&] { fatti.push_back("primo"); }, vivo);
    pianificatore.dopo(
        std::chrono::milliseconds(0), [&] { fatti.push_back("mai"); }, finito);
    // The owner goes after the work was scheduled and before its timer can fire.
    finito.reset();
    EXPECT_TRUE(fatti.empty()) << "never inside the call";

    EXPECT_TRUE(QTest::qWaitFor([&] { return fatti.size() == 2; }, 5000));
    // Leaves time for "mai" to turn up, if it were going to.
    QTest::qWait(30);
    EXPECT_EQ(fatti, (std::vector<std::string>{"primo", "secondo"}));
}

TEST(OrologioSistema, SegueIlSistema) {
    OrologioSistema orologio;
    // Readings before and after enclose the one under test.
    const auto prima = std::chrono::system_clock::now();
    const auto adesso = orologio.adesso();
    EXPECT_GE(adesso, prima);
    EXPECT_LE(adesso, std::chrono::system_clock::now());
}

}  // namespace
