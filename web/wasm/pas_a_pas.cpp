// The program's stages and state, for the page's "Pas à pas": compiled beside
// main.cpp in the page's build only (web/wasm/wasm.cmake), so that the page can
// call each stage itself and read the state from the program's memory.
// These declarations must say what main.cpp says: tests/page/pas_a_pas_test.mjs
// reads the state back through them and holds it against the fixtures.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <emscripten/em_macros.h>
#include <stdio_ext.h>

extern std::FILE* orgBMPfile;
extern std::FILE* blueBMPfile;
extern char infilename[11];
extern char outfilename[17];
extern unsigned char fileheader[14];
extern unsigned char* filecontent;
extern std::int32_t taillefichier;
extern std::int32_t offset;

void mettre_donnees_dans_tableau();
void colorer_image();
void enregistrer_image_filtree();
int quitter();

namespace {

// One variable of the state: its name in main.cpp, where it lies and how
// many bytes it takes, in the order main.cpp declares them.
struct Variable {
    const char* nom;
    const void* adresse;
    std::uint32_t taille;
};

#define VARIABLE(v) { #v, &(v), sizeof(v) }
const Variable etat[] = {
    VARIABLE(orgBMPfile), VARIABLE(blueBMPfile), VARIABLE(infilename), VARIABLE(outfilename),
    VARIABLE(fileheader), VARIABLE(filecontent), VARIABLE(taillefichier), VARIABLE(offset),
};
#undef VARIABLE

// Standard output keeps here what the program has written and not yet
// flushed, so that the page can show it.
char sortie[BUFSIZ];

} // namespace

// What the page calls, as Module._pas_...: each stage as pas_ and its name.
#define PAS extern "C" EMSCRIPTEN_KEEPALIVE

// Before the first stage: standard output as the program has it in a plain
// run on the page, fully buffered (it is no terminal there) and flushed by
// each std::endl, but in a buffer whose place is known.
PAS void pas_commencer()
{
    std::setvbuf(stdout, sortie, _IOFBF, sizeof sortie);
}

PAS void pas_mettre_donnees_dans_tableau() { mettre_donnees_dans_tableau(); }
PAS void pas_colorer_image() { colorer_image(); }
PAS void pas_enregistrer_image_filtree() { enregistrer_image_filtree(); }
PAS int pas_quitter() { return quitter(); }

PAS const Variable* pas_etat() { return etat; }
PAS std::uint32_t pas_variables() { return sizeof etat / sizeof etat[0]; }

// What standard output holds and has not written: its first byte (the
// library keeps some bytes ahead of the buffer for itself) and how many.
PAS const char* pas_en_attente() { return sortie + (sizeof sortie - __fbufsize(stdout)); }
PAS std::size_t pas_attente() { return __fpending(stdout); }
