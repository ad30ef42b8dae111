/*
 * Fixes the form to the return; everything else is inherited.
 */
#include "documents/actform2provider.h"

ActForm2Provider::ActForm2Provider(QObject *parent)
    : ActForm1Provider(Form::Return, parent)
{
}
