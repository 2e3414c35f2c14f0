/*
 * Hands an exception's status and detail to the main overload, apart from api_errors.cpp, which
 * does not include the API client.
 */
#include "l10n/api_errors.h"

#include "data/api_client.h"

namespace velmo {

QString apiErrorMessage(const AppLocalizations &l10n, const ApiException &exception)
{
    return apiErrorMessage(l10n, exception.status(), exception.detail());
}

} // namespace velmo
