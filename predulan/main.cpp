// predulan: asks for the variables of an identity-by-descent analysis and writes "dulan.par".
#include <cstdio>

#include "dulan_variant.h"
#include "dulan_writer.h"
#include "frame.h"

int main(int argc, char** argv) {
    return prep::preparer_main(predulan::kPredulan, predulan::run_session, {argv + 1, argv + argc},
                               stdin, stdout, stderr);
}
