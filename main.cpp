// ballon_jaune: reads ballon.BMP, sets the green and red bytes of every pixel
// to 255 and writes the result to ballon_jaune.BMP.

// A 32-bit build must open a ballon.BMP of 2 GiB or more as a 64-bit one does.
#define _FILE_OFFSET_BITS 64

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>

#ifdef __linux__
#include <sys/mman.h>
#endif

// Program state, shared by the stages below.
std::FILE* orgBMPfile = nullptr;
std::FILE* blueBMPfile = nullptr;
char infilename[11] = "ballon.BMP";
char outfilename[17] = "ballon_jaune.BMP";
unsigned char fileheader[14] = {};
unsigned char* filecontent = nullptr;
std::int32_t taillefichier = 0;
std::int32_t offset = 0;

// The little-endian unsigned value of fileheader[debut .. debut + longueur).
// Callers read at most 4 bytes, so every partial sum fits 32 bits.
std::uint32_t lire_entete(std::int32_t debut, std::int32_t longueur)
{
    std::uint32_t resultat = 0;
    for (std::int32_t i = debut; i < debut + longueur; i++)
        resultat = static_cast<std::uint32_t>(resultat + fileheader[i] * std::pow(256.0, i - debut));
    return resultat;
}

// The whole file goes into one fresh buffer, and on virtual machines a fresh
// 4 KiB page can cost more to fault in than to fill. So on Linux a large
// buffer is aligned to 2 MiB, its length rounded up, and advised for huge
// pages: 512 times fewer faults. Any failure takes the plain path. Either way
// the buffer is released with std::free.
// 2 MiB is a multiple of every base page size (4, 16 or 64 KiB), as madvise
// needs. Where a huge page is larger (32 or 512 MiB with 16 or 64 KiB base
// pages), the kernel backs with it only the parts of the buffer that hold a
// whole one, and the rest keeps base pages.
unsigned char* allouer_tampon(std::uint32_t taille)
{
#ifdef __linux__
    constexpr std::size_t page = std::size_t{2} << 20;
    // From 1 MiB on this saves over a third of a run (bench/threshold.sh),
    // and rounding up at most doubles the buffer.
    constexpr std::uint32_t seuil = std::uint32_t{1} << 20;
    if (taille >= seuil) {
        // taille < 2^31, so this cannot wrap even with a 32-bit size_t.
        const std::size_t longueur = (taille + page - 1) / page * page;
        void* tampon = std::aligned_alloc(page, longueur);
        if (tampon != nullptr && madvise(tampon, longueur, MADV_HUGEPAGE) == 0)
            return static_cast<unsigned char*>(tampon);
        std::free(tampon);
    }
#endif
    return static_cast<unsigned char*>(std::malloc(taille > 0 ? taille : 1)); // malloc(0) may give null
}

void mettre_donnees_dans_tableau()
{
    orgBMPfile = std::fopen(infilename, "rb");
    if (orgBMPfile == nullptr) {
        std::cout << "erreur"; // no end of line: the closing prompt follows on this line
        return;
    }
    std::cout << "fichier ouvert :" << infilename << std::endl;

    // BMP file header, little-endian:
    //   0  2  signature "BM"    (not examined)
    //   2  4  file size         (sets the buffer, recolouring and output length)
    //   6  4  two reserved words (not examined)
    //  10  4  pixel data offset (where the first three-byte group starts)
    // A file under 14 bytes leaves the rest of the header at zero.
    const std::size_t entete = std::fread(fileheader, 1, sizeof fileheader, orgBMPfile);
    // A pipe or FIFO cannot go back: its header bytes are then taken from
    // fileheader, or they would be lost from the output.
    const bool rembobine = std::fseek(orgBMPfile, 0, SEEK_SET) == 0;
    const std::uint32_t taille = lire_entete(2, 4);
    const std::uint32_t debut = lire_entete(10, 4);

    // Both fields are held as signed 32-bit values; larger ones are refused
    // so that no index computed from them can wrap.
    const std::uint32_t maximum = std::numeric_limits<std::int32_t>::max();
    if (taille > maximum || debut > maximum) {
        std::cout << "erreur";
        std::fclose(orgBMPfile);
        return;
    }
    taillefichier = static_cast<std::int32_t>(taille);
    offset = static_cast<std::int32_t>(debut);
    std::cout << "Taille du fichier = " << taillefichier << std::endl;
    std::cout << "Debut de l'image = " << offset << std::endl;

    filecontent = allouer_tampon(taille);
    if (filecontent == nullptr) {
        std::cout << "erreur";
        std::fclose(orgBMPfile);
        taillefichier = 0;
        offset = 0;
        return;
    }
    // The declared size wins over the real one. A shorter file leaves a tail
    // that is cleared, so that no stale heap bytes reach the output.
    // Without the seek back, the header read comes first, cut to a declared
    // size under 14, and the rest follows it.
    std::size_t lu = 0;
    if (!rembobine) {
        lu = entete < taille ? entete : taille;
        std::memcpy(filecontent, fileheader, lu);
    }
    lu += std::fread(filecontent + lu, 1, taille - lu, orgBMPfile);
    std::memset(filecontent + lu, 0, taille - lu);
    std::fclose(orgBMPfile);
}

// Cuts the pixel area [offset, taillefichier) into groups of three and sets
// the second and third byte of each (green and red of a 24-bit pixel).
// Groups run across row padding; a last short group is set only up to the end.
void colorer_image()
{
    // 48 bytes hold whole groups and whole 16-byte vectors: blocks keep the
    // group phase and the OR compiles to three vector instructions.
    static const unsigned char masque[48] = {
        0, 255, 255, 0, 255, 255, 0, 255, 255, 0, 255, 255,
        0, 255, 255, 0, 255, 255, 0, 255, 255, 0, 255, 255,
        0, 255, 255, 0, 255, 255, 0, 255, 255, 0, 255, 255,
        0, 255, 255, 0, 255, 255, 0, 255, 255, 0, 255, 255,
    };
    unsigned char* const octets = filecontent; // a local the stores cannot alias
    const std::int64_t fin = taillefichier;
    std::int64_t i = offset;
    for (; i + 48 <= fin; i += 48)
        for (int k = 0; k < 48; k++)
            octets[i + k] |= masque[k];
    for (; i < fin; i += 3) {
        if (i + 1 < fin)
            octets[i + 1] = 255;
        if (i + 2 < fin)
            octets[i + 2] = 255;
    }
}

// A failed open or write is not reported.
void enregistrer_image_filtree()
{
    blueBMPfile = std::fopen(outfilename, "w+b");
    if (blueBMPfile == nullptr)
        return;
    if (taillefichier > 0) // without an input there is no buffer to write from
        std::fwrite(filecontent, 1, static_cast<std::size_t>(taillefichier), blueBMPfile);
    std::fclose(blueBMPfile);
}

int quitter()
{
    std::free(filecontent);
    std::cout << "Appuyer sur la toucher ENTREE pour finir!" << std::endl;
    std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    return 0;
}

int main()
{
#ifdef SIGPIPE
    // A reader that went away must not end the run: console writes then
    // fail in silence, like any other console failure.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    mettre_donnees_dans_tableau();
    colorer_image();
    enregistrer_image_filtree();
    quitter();
    return 0;
}
