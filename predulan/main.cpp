// predulan: asks for the variables of an identity-by-descent analysis and writes "dulan.par".
#include <cstdio>

#include "dulan_variant.h"
#include "dulan_writer.h"
#include "frame.h"

int main() {
    return prep::run_preparer(predulan::kPredulan, predulan::run_session, stdin, stdout, stderr);
}
