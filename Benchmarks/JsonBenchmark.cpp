// JSON throughput of the Json module against a plain baseline, timed in the same loop over the
// same document (a plugin-descriptor-like object with 200 module entries, about 40 KB of text):
// - Parse: FJsonTextReader + FJsonParser into FJsonObject/FJsonValue against a minimal recursive
//   parser over std::u16string into std::map/std::vector nodes (no positions, no messages, no
//   case-insensitive field names).
// - Write: FJsonTextWriter against appending the same layout to a std::u16string.
// Counters give nanoseconds per document and the engine-over-baseline ratio.
#include "Containers/String.h"
#include "JsonObject.h"
#include "JsonParser.h"
#include "JsonReader.h"
#include "JsonValue.h"
#include "JsonWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JsonBenchmarkDetail {

using FClock = std::chrono::steady_clock;

// Both writers loop this many times. BM_JsonWriteDocument only runs if their texts match.
constexpr int ModuleCount = 200;

// Must produce the same text as u"Module" + DecimalText(Index) in the baseline writer.
FString ModuleName(int Index) { return FString::Printf(u"Module%d", Index); }

// The engine writer's document; also the text both parsers read.
FString WriteWithEngine() {
    // The writer appends to Text as calls arrive. Begin and End calls must nest, and Close
    // finishes the document before Text is returned.
    FString Text;
    const TSharedRef<FJsonTextWriter> Writer = FJsonTextWriter::CreateForString(Text);
    Writer->BeginObject();
    Writer->WriteInt32Field(FString(u"FileVersion"), 3);
    Writer->WriteStringField(FString(u"FriendlyName"), FString(u"Benchmark \"Plugin\""));
    Writer->WriteBoolField(FString(u"EnabledByDefault"), true);
    Writer->BeginArray(FString(u"Modules"));
    for (int Index = 0; Index < ModuleCount; ++Index) {
        Writer->BeginObject();
        Writer->WriteStringField(FString(u"Name"), ModuleName(Index));
        Writer->WriteStringField(FString(u"Type"), FString(u"Runtime"));
        Writer->WriteInt32Field(FString(u"Order"), Index * 37);
        Writer->BeginArray(FString(u"WhitelistPlatforms"));
        Writer->WriteString(FString(u"Win64"));
        Writer->WriteString(FString(u"Mac"));
        Writer->EndArray();
        Writer->EndObject();
    }
    Writer->EndArray();
    Writer->EndObject();
    Writer->Close();
    return Text;
}

// Builds the digits by taking Value % 10 and inserting each one at the front. For example, 407
// goes to "7", then "07", then "407". The do/while loop makes 0 yield "0". Callers pass values
// from 0 up to 199*37 = 7363.
std::u16string DecimalText(int Value) {
    std::u16string Digits;
    do {
        Digits.insert(Digits.begin(), char16_t(u'0' + Value % 10));
        Value /= 10;
    } while (Value);
    return Digits;
}

// Escapes only the double quote and the backslash, which covers the fixed strings written here.
void AppendQuoted(std::u16string& Out, const std::u16string& Text) {
    Out += u'"';
    for (const char16_t Char : Text) {
        if (Char == u'"' || Char == u'\\') Out += u'\\';
        Out += Char;
    }
    Out += u'"';
}

// Puts a comma before every field except the first, then CRLF, Indent tabs, the quoted name and ":
// ". bFirst is per-object state owned by the caller.
void AppendField(std::u16string& Out, int Indent, const char16_t* Name, bool& bFirst) {
    if (!bFirst) Out += u',';
    bFirst = false;
    Out += u"\r\n";
    Out.append(size_t(Indent), u'\t');
    AppendQuoted(Out, Name);
    Out += u": ";
}

// Spells out the engine writer's layout by hand. BM_JsonWriteDocument compares the two texts
// exactly, so every tab, CRLF and separator here has to match the engine's output.
std::u16string WriteWithBaseline() {
    std::u16string Out;
    bool bFirst = true;
    Out += u'{';
    AppendField(Out, 1, u"FileVersion", bFirst);
    Out += u"3";
    AppendField(Out, 1, u"FriendlyName", bFirst);
    AppendQuoted(Out, u"Benchmark \"Plugin\"");
    AppendField(Out, 1, u"EnabledByDefault", bFirst);
    Out += u"true";
    AppendField(Out, 1, u"Modules", bFirst);
    Out += u'[';
    for (int Index = 0; Index < ModuleCount; ++Index) {
        // The first element gets no leading comma. Each element starts on its own line, indented
        // by two tabs.
        Out += Index == 0 ? u"\r\n\t\t{" : u",\r\n\t\t{";
        bool bFirstField = true;
        AppendField(Out, 3, u"Name", bFirstField);
        AppendQuoted(Out, u"Module" + DecimalText(Index));
        AppendField(Out, 3, u"Type", bFirstField);
        AppendQuoted(Out, u"Runtime");
        AppendField(Out, 3, u"Order", bFirstField);
        Out += DecimalText(Index * 37);
        AppendField(Out, 3, u"WhitelistPlatforms", bFirstField);
        // The platform list never changes, so it is written as one literal.
        Out += u"[\r\n\t\t\t\t\"Win64\",\r\n\t\t\t\t\"Mac\"\r\n\t\t\t]";
        Out += u"\r\n\t\t}";
    }
    Out += u"\r\n\t]\r\n}";
    return Out;
}

// The baseline document model and parser: recursive, no error positions.
struct FNode {
    // One node type serves every kind. Only the members that belong to Kind are filled in.
    enum EKind { Null, Bool, Number, String, Array, Object } Kind = Null;
    bool bValue = false;
    double NumberValue = 0.0;
    std::u16string Text;
    std::vector<FNode> Elements;
    std::map<std::u16string, FNode> Fields;
};

// Walks the half-open range [At, End) without owning it, so the text must outlive the parser.
struct FBaselineParser {
    const char16_t* At;
    const char16_t* End;

    void SkipSpace() {
        while (At < End && (*At == u' ' || *At == u'\t' || *At == u'\r' || *At == u'\n')) ++At;
    }
    // Expects At to be on the opening quote. A backslash makes the next character be copied
    // literally, so \" gives " but \n gives n. Returns false if the closing quote is missing.
    bool ParseString(std::u16string& Out) {
        ++At;
        while (At < End && *At != u'"') {
            if (*At == u'\\' && At + 1 < End) ++At;
            Out += *At++;
        }
        if (At >= End) return false;
        ++At;
        return true;
    }
    bool ParseValue(FNode& Node) {
        SkipSpace();
        if (At >= End) return false;
        if (*At == u'{') {
            Node.Kind = FNode::Object;
            ++At;
            SkipSpace();
            // The comma expression consumes the '}' and then returns true.
            if (At < End && *At == u'}') return ++At, true;
            for (;;) {
                SkipSpace();
                std::u16string Name;
                if (At >= End || *At != u'"' || !ParseString(Name)) return false;
                SkipSpace();
                if (At >= End || *At++ != u':') return false;
                // Recurses once per nesting level. A repeated name parses into the same map entry.
                if (!ParseValue(Node.Fields[Name])) return false;
                SkipSpace();
                // After a trailing comma, the next pass finds no opening quote and returns false.
                if (At < End && *At == u',') { ++At; continue; }
                if (At < End && *At == u'}') return ++At, true;
                return false;
            }
        }
        if (*At == u'[') {
            Node.Kind = FNode::Array;
            ++At;
            SkipSpace();
            if (At < End && *At == u']') return ++At, true;
            for (;;) {
                Node.Elements.emplace_back();
                if (!ParseValue(Node.Elements.back())) return false;
                SkipSpace();
                if (At < End && *At == u',') { ++At; continue; }
                if (At < End && *At == u']') return ++At, true;
                return false;
            }
        }
        if (*At == u'"') {
            Node.Kind = FNode::String;
            return ParseString(Node.Text);
        }
        // Only the first letter decides the value. Any run of lowercase letters starting with t
        // reads as true, one starting with f reads as false, and one starting with n reads as
        // null.
        if (*At == u't' || *At == u'f' || *At == u'n') {
            Node.Kind = *At == u'n' ? FNode::Null : FNode::Bool;
            Node.bValue = *At == u't';
            while (At < End && *At >= u'a' && *At <= u'z') ++At;
            return true;
        }
        // Collects up to 63 characters that may belong to a number and hands them to strtod. If
        // none are collected, as with an unexpected '}', it returns false.
        char Digits[64];
        int Count = 0;
        while (At < End && Count < 63 && ((*At >= u'0' && *At <= u'9') || *At == u'-' || *At == u'+' || *At == u'.' || *At == u'e' || *At == u'E')) {
            Digits[Count++] = char(*At++);
        }
        Digits[Count] = 0;
        Node.Kind = FNode::Number;
        Node.NumberValue = std::strtod(Digits, nullptr);
        return Count > 0;
    }
};

} // namespace JsonBenchmarkDetail

using namespace JsonBenchmarkDetail;

// Both parsers read the engine writer's document. BaselineText is a copy of the same characters.
static void BM_JsonParseDocument(benchmark::State& State) {
    const FString Text = WriteWithEngine();
    const std::u16string BaselineText(*Text);
    double EngineNs = 0.0;
    double BaselineNs = 0.0;
    for (auto _ : State) {
        FClock::time_point Start = FClock::now();
        {
            FJsonRootContainer Root;
            const bool bOk = FJsonParser::ParseObject(FJsonTextReader::CreateFromString(Text), Root);
            benchmark::DoNotOptimize(bOk);
            benchmark::DoNotOptimize(Root.Object->GetArrayField(FString(u"Modules")).Num());
        }
        EngineNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();

        Start = FClock::now();
        {
            FNode Root;
            FBaselineParser Parser{BaselineText.data(), BaselineText.data() + BaselineText.size()};
            const bool bOk = Parser.ParseValue(Root);
            benchmark::DoNotOptimize(bOk);
            // Looking up with operator[] adds an empty entry if "Modules" is missing, so this read
            // never fails.
            benchmark::DoNotOptimize(Root.Fields[u"Modules"].Elements.size());
        }
        BaselineNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
    }
    const double Iterations = double(State.iterations());
    State.counters["engine_ns"] = EngineNs / Iterations;
    State.counters["baseline_ns"] = BaselineNs / Iterations;
    State.counters["engine_over_baseline"] = EngineNs / BaselineNs;
    // Each UTF-16 character is counted as two bytes.
    State.SetBytesProcessed(int64_t(State.iterations()) * int64_t(Text.Len()) * 2);
}
BENCHMARK(BM_JsonParseDocument);

static void BM_JsonWriteDocument(benchmark::State& State) {
    // Both sides must produce the same text, or the comparison means nothing.
    if (std::u16string(*WriteWithEngine()) != WriteWithBaseline()) {
        State.SkipWithError("the baseline writes another document");
        return;
    }
    double EngineNs = 0.0;
    double BaselineNs = 0.0;
    int64_t Characters = 0;
    for (auto _ : State) {
        FClock::time_point Start = FClock::now();
        {
            const FString Text = WriteWithEngine();
            // Only the engine's output is counted; the check above makes both texts the same
            // length.
            Characters += Text.Len();
            benchmark::DoNotOptimize(Text.Len());
        }
        EngineNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();

        Start = FClock::now();
        {
            const std::u16string Text = WriteWithBaseline();
            benchmark::DoNotOptimize(Text.size());
        }
        BaselineNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
    }
    const double Iterations = double(State.iterations());
    State.counters["engine_ns"] = EngineNs / Iterations;
    State.counters["baseline_ns"] = BaselineNs / Iterations;
    State.counters["engine_over_baseline"] = EngineNs / BaselineNs;
    State.SetBytesProcessed(Characters * 2);
}
BENCHMARK(BM_JsonWriteDocument);

// Defines main, which runs every registered benchmark.
BENCHMARK_MAIN();
