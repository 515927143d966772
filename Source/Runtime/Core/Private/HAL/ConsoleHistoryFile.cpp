#include "HAL/ConsoleHistoryFile.h"

#include "Misc/CStringConversion.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Parse.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ConsoleHistoryFile {
namespace {
std::string ToUtf8(const FString& Text) {
    std::string Result;
    CStringConversion::Convert<ANSICHAR>(*Text, Text.Len(), INT64_MAX, [&Result](ANSICHAR Unit) { Result.push_back(Unit); });
    return Result;
}

// The whole file as text: UTF-16 little-endian after its byte-order mark, UTF-8 after its
// byte-order mark, otherwise 8-bit text read as UTF-8. False when it cannot be read.
bool LoadText(const FString& Path, FString& OutText) {
    FILE* const File = std::fopen(ToUtf8(Path).c_str(), "rb");
    if (!File) return false;
    std::string Bytes;
    char Buffer[4096];
    for (size_t Read; (Read = std::fread(Buffer, 1, sizeof(Buffer), File)) > 0;) Bytes.append(Buffer, Read);
    const bool bFailed = std::ferror(File) != 0;
    std::fclose(File);
    if (bFailed) return false;

    OutText.Empty();
    TArray<TCHAR>& Chars = OutText.GetCharArray();
    if (Bytes.size() >= 2 && uint8(Bytes[0]) == 0xFF && uint8(Bytes[1]) == 0xFE) {
        for (size_t Index = 2; Index + 1 < Bytes.size(); Index += 2) {
            const TCHAR Char = TCHAR(uint8(Bytes[Index]) | (uint8(Bytes[Index + 1]) << 8));
            if (Char) Chars.Add(Char);
        }
    } else {
        size_t Start = 0;
        if (Bytes.size() >= 3 && uint8(Bytes[0]) == 0xEF && uint8(Bytes[1]) == 0xBB && uint8(Bytes[2]) == 0xBF) Start = 3;
        CStringConversion::Convert<TCHAR>(Bytes.data() + Start, int64(Bytes.size() - Start), INT64_MAX, [&Chars](TCHAR Char) {
            if (Char) Chars.Add(Char);
        });
    }
    if (Chars.Num()) Chars.Add(0);
    return true;
}

// 8-bit text when every character is below 128, otherwise UTF-16 little-endian after the
// byte-order mark: the automatic encoding of saved ini files.
bool SaveText(const FString& Path, const FString& Text) {
    std::string Bytes;
    bool bWide = false;
    for (const TCHAR Char : Text) bWide |= Char >= 128;
    if (bWide) {
        Bytes.append("\xFF\xFE", 2);
        for (const TCHAR Char : Text) {
            Bytes.push_back(char(Char & 0xFF));
            Bytes.push_back(char(Char >> 8));
        }
    } else {
        for (const TCHAR Char : Text) Bytes.push_back(char(Char));
    }
    const std::string NativePath = ToUtf8(Path);
    std::error_code Error;
    std::filesystem::create_directories(std::filesystem::path(NativePath).parent_path(), Error);
    FILE* const File = std::fopen(NativePath.c_str(), "wb");
    if (!File) return false;
    const bool bWritten = std::fwrite(Bytes.data(), 1, Bytes.size(), File) == Bytes.size();
    return std::fclose(File) == 0 && bWritten;
}

// The rules under which the configuration writer leaves files alone.
bool IsConfigWritingAllowed() {
    if (!FCommandLine::IsInitialized()) return true;
    const TCHAR* const CommandLine = FCommandLine::Get();
    if (FParseHelpers::HasParam(CommandLine, TEXT("nowrite"))) return false;
    return !FParseHelpers::HasParam(CommandLine, TEXT("Multiprocess")) ||
           FParseHelpers::HasParam(CommandLine, TEXT("MultiprocessSaveConfig"));
}
} // namespace

FString GetPath() {
    // The game's saved directory below the local application-data folder (where saved data goes
    // with this program's default command line), as the Windows known folder maps to the XDG
    // data folder of the user.
    FString Directory;
    const char* const DataHome = std::getenv("XDG_DATA_HOME");
    const char* const Home = std::getenv("HOME");
    if (DataHome && *DataHome) {
        Directory = FString(DataHome);
    } else {
        Directory = FString(Home ? Home : "") + TEXT("/.local/share");
    }
    return Directory + TEXT("/") + GGameName + TEXT("/Saved/Config/ConsoleHistory.ini");
}

void ReadSection(const FString& Path, const TCHAR* Section, TArray<FPair>& OutPairs) {
    OutPairs.Empty();
    FString Text;
    if (!LoadText(Path, Text)) return;
    TArray<FString> Lines;
    Text.ParseIntoArrayLines(Lines);
    bool bInSection = false;
    for (FString& Line : Lines) {
        Line.TrimTrailing();
        if (Line.Len() >= 2 && Line[0] == u'[' && Line[Line.Len() - 1] == u']') {
            bInSection = Line.Mid(1, Line.Len() - 2) == Section;
            continue;
        }
        int32 EqualsIndex;
        if (!bInSection || Line.IsEmpty() || Line[0] == u';' || !Line.FindChar(u'=', EqualsIndex)) continue;
        FString Key = Line.Left(EqualsIndex);
        Key.TrimLeading();
        Key.TrimTrailing();
        int32 ValueStart = EqualsIndex + 1;
        while (ValueStart < Line.Len() && FChar::IsWhitespace(Line[ValueStart])) ++ValueStart;
        FString Value = Line.Mid(ValueStart);
        // A quoted value loses its enclosing quotes (the writer adds them around values that
        // begin with a space or hold "//").
        if (Value.Len() && Value[0] == u'"') {
            Value.RemoveAt(0);
            if (Value.Len() && Value[Value.Len() - 1] == u'"') Value.RemoveAt(Value.Len() - 1);
        }
        OutPairs.Add(FPair{std::move(Key), std::move(Value)});
    }
}

bool WriteSection(const FString& Path, const TCHAR* Section, const TArray<FPair>& Pairs) {
    if (!IsConfigWritingAllowed()) return true;
    FString Text;
    if (Pairs.Num()) {
        Text += TEXT("[");
        Text += Section;
        Text += TEXT("]\r\n");
        for (const FPair& Pair : Pairs) {
            const bool bQuote = (Pair.Value.Len() && Pair.Value[0] == u' ') || Pair.Value.Contains(TEXT("//"));
            Text += Pair.Key;
            Text += TEXT("=");
            if (bQuote) Text += TEXT("\"");
            Text += Pair.Value;
            if (bQuote) Text += TEXT("\"");
            Text += TEXT("\r\n");
        }
        Text += TEXT("\r\n");
    }
    Text += TEXT("\r\n");
    return SaveText(Path, Text);
}
} // namespace ConsoleHistoryFile
