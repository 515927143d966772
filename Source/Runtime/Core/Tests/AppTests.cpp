#include "Misc/App.h"

#include "Containers/String.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

TEST(AppTest, BuildDateIsMonthDayAndYear) {
    const FString Date = FApp::GetBuildDate();
    const std::string Narrow(*Date, *Date + Date.Len());
    EXPECT_TRUE(std::regex_match(Narrow, std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4}")))
        << Narrow;
    EXPECT_FALSE(GIsRunningCommandlet);
}
