// prevantor: asks how a variance-components analysis is to run and writes "vantor.par".
#include <cstdio>

#include "frame.h"
#include "vantor_dialog.h"
#include "vantor_variant.h"

int main(int argc, char** argv) {
    return prep::preparer_main(prevantor::kPrevantor, prevantor::run_session,
                               {argv + 1, argv + argc}, stdin, stdout, stderr);
}
