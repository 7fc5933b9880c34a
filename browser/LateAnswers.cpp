#include "browser/LateAnswers.h"

void LateAnswers::answer(double id, const QVariant& envelope)
{
    emit answered(qint64(id), envelope);
}
