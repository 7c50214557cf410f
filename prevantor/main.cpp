// prevantor: asks how a variance-components analysis is to run and writes "vantor.par".
#include <cstdio>

#include "frame.h"
#include "vantor_dialog.h"
#include "vantor_variant.h"

int main() {
    return prep::run_preparer(prevantor::kPrevantor, prevantor::run_session, stdin, stdout, stderr);
}
