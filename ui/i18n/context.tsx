import { createContext, Fragment, useContext, type ReactNode } from 'react';
import { pageTranslator } from './page';
import type { MessageKey } from './en';
import type { Translator } from './translator';

const TranslatorContext = createContext<Translator | null>(null);

export function TranslatorProvider({
  translator,
  children,
}: {
  translator: Translator;
  children: ReactNode;
}) {
  return <TranslatorContext.Provider value={translator}>{children}</TranslatorContext.Provider>;
}

/** The screens' translator: the one provided above, else the page's. */
export function useTranslator(): Translator {
  return useContext(TranslatorContext) ?? pageTranslator();
}

/** A message with tags as React nodes, e.g. `<link>…</link>` made into a link. */
export function richText(
  translator: Translator,
  key: MessageKey,
  tags: Record<string, (chunks: ReactNode[]) => ReactNode>,
): ReactNode {
  return translator
    .rich<ReactNode>(key, tags)
    .map((part, index) => <Fragment key={index}>{part}</Fragment>);
}
