// The named colour list. Every entry is its own constant object, so the index-to-name search
// below (an identity comparison) tells apart names that share a value ("coral" and "orange").
#include "Math/ColorList.h"

// Builds a registry of named colours that can be reached two ways: by name through ColorsMap, and
// by a dense integer index through ColorsLookup. CreateColorMap fills both in one fixed sequence.
// Entries are pointers to colours with static storage, meaning the constants defined below plus
// FColor's built-in ones, so nothing is copied or freed. Index queries read ColorsLookup directly,
// while turning an index back into its name scans the map for the same pointer. Until
// CreateColorMap has added entries, every index is out of range and takes the fallback path.
// GColorList is a global instance of this registry.
FColorList GColorList;

namespace ColorListDetail {

// Values are plain RGBA bytes with alpha 255 throughout. Each constant has static storage, so the
// pointers that AddColor keeps stay valid for the whole run.
const FColor Color_aquamarine(112, 219, 147, 255);
const FColor Color_bakerchocolate(92, 51, 23, 255);
const FColor Color_blueviolet(159, 95, 159, 255);
const FColor Color_brass(181, 166, 66, 255);
const FColor Color_brightgold(217, 217, 25, 255);
const FColor Color_brown(166, 42, 42, 255);
const FColor Color_bronze(140, 120, 83, 255);
const FColor Color_bronzeii(166, 125, 61, 255);
const FColor Color_cadetblue(95, 159, 159, 255);
const FColor Color_coolcopper(217, 135, 25, 255);
const FColor Color_copper(184, 115, 51, 255);
const FColor Color_coral(255, 127, 0, 255);
const FColor Color_cornflowerblue(66, 66, 111, 255);
// darkbrown and verydarkbrown hold the same RGBA as well. Because they are distinct objects, each
// of their indices maps back to its own name.
const FColor Color_darkbrown(92, 64, 51, 255);
const FColor Color_darkgreen(47, 79, 47, 255);
const FColor Color_darkgreencopper(74, 118, 110, 255);
const FColor Color_darkolivegreen(79, 79, 47, 255);
const FColor Color_darkorchid(153, 50, 205, 255);
const FColor Color_darkpurple(135, 31, 120, 255);
const FColor Color_darkslateblue(107, 35, 142, 255);
const FColor Color_darkslategrey(47, 79, 79, 255);
const FColor Color_darktan(151, 105, 79, 255);
const FColor Color_darkturquoise(112, 147, 219, 255);
const FColor Color_darkwood(133, 94, 66, 255);
const FColor Color_dimgrey(84, 84, 84, 255);
const FColor Color_dustyrose(133, 99, 99, 255);
const FColor Color_feldspar(209, 146, 117, 255);
const FColor Color_firebrick(142, 35, 35, 255);
const FColor Color_forestgreen(35, 142, 35, 255);
const FColor Color_gold(205, 127, 50, 255);
const FColor Color_goldenrod(219, 219, 112, 255);
const FColor Color_greencopper(82, 127, 118, 255);
const FColor Color_greenyellow(147, 219, 112, 255);
const FColor Color_grey(192, 192, 192, 255);
const FColor Color_huntergreen(33, 94, 33, 255);
const FColor Color_indianred(78, 47, 47, 255);
const FColor Color_khaki(159, 159, 95, 255);
const FColor Color_lightblue(192, 217, 217, 255);
const FColor Color_lightgrey(168, 168, 168, 255);
const FColor Color_lightsteelblue(143, 143, 189, 255);
const FColor Color_lightwood(233, 194, 166, 255);
const FColor Color_limegreen(50, 205, 50, 255);
const FColor Color_mandarianorange(228, 120, 51, 255);
const FColor Color_maroon(142, 35, 107, 255);
const FColor Color_mediumaquamarine(50, 205, 153, 255);
const FColor Color_mediumblue(50, 50, 205, 255);
const FColor Color_mediumforestgreen(107, 142, 35, 255);
const FColor Color_mediumgoldenrod(234, 234, 174, 255);
const FColor Color_mediumorchid(147, 112, 219, 255);
const FColor Color_mediumseagreen(66, 111, 66, 255);
const FColor Color_mediumslateblue(127, 0, 255, 255);
const FColor Color_mediumspringgreen(127, 255, 0, 255);
const FColor Color_mediumturquoise(112, 219, 219, 255);
const FColor Color_mediumvioletred(219, 112, 147, 255);
const FColor Color_mediumwood(166, 128, 100, 255);
const FColor Color_midnightblue(47, 47, 79, 255);
const FColor Color_navyblue(35, 35, 142, 255);
const FColor Color_neonblue(77, 77, 255, 255);
const FColor Color_neonpink(255, 110, 199, 255);
const FColor Color_newmidnightblue(0, 0, 156, 255);
const FColor Color_newtan(235, 199, 158, 255);
const FColor Color_oldgold(207, 181, 59, 255);
const FColor Color_orange(255, 127, 0, 255);
const FColor Color_orangered(255, 36, 0, 255);
const FColor Color_orchid(219, 112, 219, 255);
const FColor Color_palegreen(143, 188, 143, 255);
const FColor Color_pink(188, 143, 143, 255);
const FColor Color_plum(234, 173, 234, 255);
const FColor Color_quartz(217, 217, 243, 255);
const FColor Color_richblue(89, 89, 171, 255);
const FColor Color_salmon(111, 66, 66, 255);
const FColor Color_scarlet(140, 23, 23, 255);
const FColor Color_seagreen(35, 142, 104, 255);
const FColor Color_semisweetchocolate(107, 66, 38, 255);
const FColor Color_sienna(142, 107, 35, 255);
const FColor Color_silver(230, 232, 250, 255);
const FColor Color_skyblue(50, 153, 204, 255);
const FColor Color_slateblue(0, 127, 255, 255);
const FColor Color_spicypink(255, 28, 174, 255);
const FColor Color_springgreen(0, 255, 127, 255);
const FColor Color_steelblue(35, 107, 142, 255);
const FColor Color_summersky(56, 176, 222, 255);
const FColor Color_tan(219, 147, 112, 255);
const FColor Color_thistle(216, 191, 216, 255);
const FColor Color_turquoise(173, 234, 234, 255);
const FColor Color_verydarkbrown(92, 64, 51, 255);
const FColor Color_verylightgrey(205, 205, 205, 255);
const FColor Color_violet(79, 47, 79, 255);
const FColor Color_violetred(204, 50, 153, 255);
const FColor Color_wheat(216, 216, 191, 255);
const FColor Color_yellowgreen(153, 204, 50, 255);

} // namespace ColorListDetail

// Appends one entry to both containers, so a colour's index equals the number of AddColor calls
// made before it. Only the pointer is stored, so Color must outlive the list. The map key is a new
// FString built from Name, so the Name buffer need not stay alive after the call.
void FColorList::AddColor(const TCHAR* Name, const FColor* Color) {
    ColorsMap.Add(FString(Name), Color);
    // ColorsLookup takes every call, even one for a name already added, so the index sequence
    // follows the call order exactly.
    ColorsLookup.Add(Color);
}

// The call order here fixes each index: black is 0, aquamarine 1, bakerchocolate 2, blue 3, and
// yellowgreen, the 99th call, is 98. Inserting or reordering a line shifts every later index and
// changes what any stored index resolves to. A second call would append all 99 pointers to
// ColorsLookup again, so indices 99 to 197 would repeat the set.
void FColorList::CreateColorMap() {
    // The FColor built-ins (black, blue, cyan, green, magenta, red, white, yellow) are slotted
    // into the alphabetical run by name rather than being defined again in the namespace above.
    AddColor(TEXT("black"), &FColor::Black);
    AddColor(TEXT("aquamarine"), &ColorListDetail::Color_aquamarine);
    AddColor(TEXT("bakerchocolate"), &ColorListDetail::Color_bakerchocolate);
    AddColor(TEXT("blue"), &FColor::Blue);
    AddColor(TEXT("blueviolet"), &ColorListDetail::Color_blueviolet);
    AddColor(TEXT("brass"), &ColorListDetail::Color_brass);
    AddColor(TEXT("brightgold"), &ColorListDetail::Color_brightgold);
    AddColor(TEXT("brown"), &ColorListDetail::Color_brown);
    AddColor(TEXT("bronze"), &ColorListDetail::Color_bronze);
    AddColor(TEXT("bronzeii"), &ColorListDetail::Color_bronzeii);
    AddColor(TEXT("cadetblue"), &ColorListDetail::Color_cadetblue);
    AddColor(TEXT("coolcopper"), &ColorListDetail::Color_coolcopper);
    AddColor(TEXT("copper"), &ColorListDetail::Color_copper);
    AddColor(TEXT("coral"), &ColorListDetail::Color_coral);
    AddColor(TEXT("cornflowerblue"), &ColorListDetail::Color_cornflowerblue);
    AddColor(TEXT("cyan"), &FColor::Cyan);
    AddColor(TEXT("darkbrown"), &ColorListDetail::Color_darkbrown);
    AddColor(TEXT("darkgreen"), &ColorListDetail::Color_darkgreen);
    AddColor(TEXT("darkgreencopper"), &ColorListDetail::Color_darkgreencopper);
    AddColor(TEXT("darkolivegreen"), &ColorListDetail::Color_darkolivegreen);
    AddColor(TEXT("darkorchid"), &ColorListDetail::Color_darkorchid);
    AddColor(TEXT("darkpurple"), &ColorListDetail::Color_darkpurple);
    AddColor(TEXT("darkslateblue"), &ColorListDetail::Color_darkslateblue);
    AddColor(TEXT("darkslategrey"), &ColorListDetail::Color_darkslategrey);
    AddColor(TEXT("darktan"), &ColorListDetail::Color_darktan);
    AddColor(TEXT("darkturquoise"), &ColorListDetail::Color_darkturquoise);
    AddColor(TEXT("darkwood"), &ColorListDetail::Color_darkwood);
    AddColor(TEXT("dimgrey"), &ColorListDetail::Color_dimgrey);
    AddColor(TEXT("dustyrose"), &ColorListDetail::Color_dustyrose);
    AddColor(TEXT("feldspar"), &ColorListDetail::Color_feldspar);
    AddColor(TEXT("firebrick"), &ColorListDetail::Color_firebrick);
    AddColor(TEXT("forestgreen"), &ColorListDetail::Color_forestgreen);
    AddColor(TEXT("gold"), &ColorListDetail::Color_gold);
    AddColor(TEXT("goldenrod"), &ColorListDetail::Color_goldenrod);
    AddColor(TEXT("green"), &FColor::Green);
    AddColor(TEXT("greencopper"), &ColorListDetail::Color_greencopper);
    AddColor(TEXT("greenyellow"), &ColorListDetail::Color_greenyellow);
    AddColor(TEXT("grey"), &ColorListDetail::Color_grey);
    AddColor(TEXT("huntergreen"), &ColorListDetail::Color_huntergreen);
    AddColor(TEXT("indianred"), &ColorListDetail::Color_indianred);
    AddColor(TEXT("khaki"), &ColorListDetail::Color_khaki);
    AddColor(TEXT("lightblue"), &ColorListDetail::Color_lightblue);
    AddColor(TEXT("lightgrey"), &ColorListDetail::Color_lightgrey);
    AddColor(TEXT("lightsteelblue"), &ColorListDetail::Color_lightsteelblue);
    AddColor(TEXT("lightwood"), &ColorListDetail::Color_lightwood);
    AddColor(TEXT("limegreen"), &ColorListDetail::Color_limegreen);
    AddColor(TEXT("magenta"), &FColor::Magenta);
    AddColor(TEXT("mandarianorange"), &ColorListDetail::Color_mandarianorange);
    AddColor(TEXT("maroon"), &ColorListDetail::Color_maroon);
    AddColor(TEXT("mediumaquamarine"), &ColorListDetail::Color_mediumaquamarine);
    AddColor(TEXT("mediumblue"), &ColorListDetail::Color_mediumblue);
    AddColor(TEXT("mediumforestgreen"), &ColorListDetail::Color_mediumforestgreen);
    AddColor(TEXT("mediumgoldenrod"), &ColorListDetail::Color_mediumgoldenrod);
    AddColor(TEXT("mediumorchid"), &ColorListDetail::Color_mediumorchid);
    AddColor(TEXT("mediumseagreen"), &ColorListDetail::Color_mediumseagreen);
    AddColor(TEXT("mediumslateblue"), &ColorListDetail::Color_mediumslateblue);
    AddColor(TEXT("mediumspringgreen"), &ColorListDetail::Color_mediumspringgreen);
    AddColor(TEXT("mediumturquoise"), &ColorListDetail::Color_mediumturquoise);
    AddColor(TEXT("mediumvioletred"), &ColorListDetail::Color_mediumvioletred);
    AddColor(TEXT("mediumwood"), &ColorListDetail::Color_mediumwood);
    AddColor(TEXT("midnightblue"), &ColorListDetail::Color_midnightblue);
    AddColor(TEXT("navyblue"), &ColorListDetail::Color_navyblue);
    AddColor(TEXT("neonblue"), &ColorListDetail::Color_neonblue);
    AddColor(TEXT("neonpink"), &ColorListDetail::Color_neonpink);
    AddColor(TEXT("newmidnightblue"), &ColorListDetail::Color_newmidnightblue);
    AddColor(TEXT("newtan"), &ColorListDetail::Color_newtan);
    AddColor(TEXT("oldgold"), &ColorListDetail::Color_oldgold);
    AddColor(TEXT("orange"), &ColorListDetail::Color_orange);
    AddColor(TEXT("orangered"), &ColorListDetail::Color_orangered);
    AddColor(TEXT("orchid"), &ColorListDetail::Color_orchid);
    AddColor(TEXT("palegreen"), &ColorListDetail::Color_palegreen);
    AddColor(TEXT("pink"), &ColorListDetail::Color_pink);
    AddColor(TEXT("plum"), &ColorListDetail::Color_plum);
    AddColor(TEXT("quartz"), &ColorListDetail::Color_quartz);
    AddColor(TEXT("red"), &FColor::Red);
    AddColor(TEXT("richblue"), &ColorListDetail::Color_richblue);
    AddColor(TEXT("salmon"), &ColorListDetail::Color_salmon);
    AddColor(TEXT("scarlet"), &ColorListDetail::Color_scarlet);
    AddColor(TEXT("seagreen"), &ColorListDetail::Color_seagreen);
    AddColor(TEXT("semisweetchocolate"), &ColorListDetail::Color_semisweetchocolate);
    AddColor(TEXT("sienna"), &ColorListDetail::Color_sienna);
    AddColor(TEXT("silver"), &ColorListDetail::Color_silver);
    AddColor(TEXT("skyblue"), &ColorListDetail::Color_skyblue);
    AddColor(TEXT("slateblue"), &ColorListDetail::Color_slateblue);
    AddColor(TEXT("spicypink"), &ColorListDetail::Color_spicypink);
    AddColor(TEXT("springgreen"), &ColorListDetail::Color_springgreen);
    AddColor(TEXT("steelblue"), &ColorListDetail::Color_steelblue);
    AddColor(TEXT("summersky"), &ColorListDetail::Color_summersky);
    AddColor(TEXT("tan"), &ColorListDetail::Color_tan);
    AddColor(TEXT("thistle"), &ColorListDetail::Color_thistle);
    AddColor(TEXT("turquoise"), &ColorListDetail::Color_turquoise);
    AddColor(TEXT("verydarkbrown"), &ColorListDetail::Color_verydarkbrown);
    AddColor(TEXT("verylightgrey"), &ColorListDetail::Color_verylightgrey);
    AddColor(TEXT("violet"), &ColorListDetail::Color_violet);
    AddColor(TEXT("violetred"), &ColorListDetail::Color_violetred);
    AddColor(TEXT("wheat"), &ColorListDetail::Color_wheat);
    // white lands at index 96. It is the same object GetColorByIndex returns for an out-of-range
    // index, so a caller cannot tell the two cases apart by the result.
    AddColor(TEXT("white"), &FColor::White);
    AddColor(TEXT("yellow"), &FColor::Yellow);
    AddColor(TEXT("yellowgreen"), &ColorListDetail::Color_yellowgreen);
    // No entries are appended after this point, so the lookup array's spare capacity can be
    // released.
    ColorsLookup.Shrink();
}

// Returns a reference to the stored colour object itself. Any index below 0, or at or past the
// entry count, yields FColor::White instead of failing.
const FColor& FColorList::GetColorByIndex(int32 Index) const {
    // With 99 entries, index 98 gives yellowgreen and index 99 falls through to White.
    if (Index >= 0 && Index < ColorsLookup.Num()) return *ColorsLookup[Index];
    return FColor::White;
}

// Recovers a name in two steps: the index picks a colour pointer from ColorsLookup, then the map
// is walked until a value with that same address turns up. The cost therefore grows with the
// number of names on every call. On success the returned reference points at a key held inside
// ColorsMap.
const FString& FColorList::GetColorNameByIndex(int32 Index) const {
    // This is a function-local static, so the reference returned for a bad index outlives the
    // call. Its text is a marker, not a colour name.
    static const FString BadIndex(TEXT("BadIndex"));
    if (Index >= 0 && Index < ColorsLookup.Num()) {
        const FColor* Color = ColorsLookup[Index];
        // For example, index 16 picks Color_darkbrown, and the walk passes over verydarkbrown
        // (index 91) despite its equal bytes, because only addresses are compared.
        for (const auto& Pair : ColorsMap) {
            // The first match wins. If one pointer had been added under two names, the name
            // returned would depend on the map's iteration order.
            if (Pair.Value == Color) return Pair.Key;
        }
    }
    // Reached for an out-of-range index, or when no map value matches the pointer.
    return BadIndex;
}
