import { useState } from 'react';
import { ApplicationShell } from './ApplicationShell';
import { createServices, type AppServices } from './services';

export function App({ services }: { services?: AppServices }) {
  const [created] = useState(() => services ?? createServices());
  return <ApplicationShell services={created} />;
}
